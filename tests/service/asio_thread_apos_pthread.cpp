// Half of AsioTest.MesmaThreadEmTodoArquivo: this file reads <pthread.h> (through
// <mutex>) before any asio header, as many of the program's files do.
#include <mutex>

#include <asio/io_context.hpp>

#include <typeinfo>

namespace tarvo::service::teste {

const std::type_info& ThreadAsioAposPthread() { return typeid(asio::detail::thread); }

}  // namespace tarvo::service::teste
