# Writes OUT, a header naming the build for --version: the commit and its
# date when SRC is a git checkout, "desconhecida" otherwise, and the
# version and system given as VERSAO and SISTEMA. Run at every build; the
# file is rewritten only when its text changes, so nothing is recompiled for
# an unchanged commit.
set(compilacao "desconhecida")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${SRC}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SRC}" log -1 "--format=%h %cd" --date=short
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE r ERROR_QUIET)
  if(r EQUAL 0 AND commit)
    set(compilacao "${commit}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SRC}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE mudancas OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE r ERROR_QUIET)
    if(r EQUAL 0 AND mudancas)
      string(APPEND compilacao " com alterações locais")
    endif()
  endif()
endif()
set(texto "// Generated at build time by cmake/compilacao.cmake.\n#define TARVO_VERSAO_PROJETO \"${VERSAO}\"\n#define TARVO_COMPILACAO \"${compilacao}\"\n#define TARVO_SISTEMA \"${SISTEMA}\"\n")
set(atual "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" atual)
endif()
if(NOT atual STREQUAL texto)
  file(WRITE "${OUT}" "${texto}")
endif()
