// Asio's headers come first here, before anything that reads <pthread.h>.
#include <asio/io_context.hpp>

#include <typeinfo>

#include <gtest/gtest.h>

namespace tarvo::service::teste {

const std::type_info& ThreadAsioAposPthread();

namespace {

// The io_context starts its timer thread in one inline function and joins and
// frees it in others; files that build a different thread type into those
// functions make a program that hangs or corrupts its heap at random.
TEST(AsioTest, MesmaThreadEmTodoArquivo) {
  EXPECT_EQ(std::string(typeid(asio::detail::thread).name()),
            std::string(ThreadAsioAposPthread().name()));
}

}  // namespace
}  // namespace tarvo::service::teste
