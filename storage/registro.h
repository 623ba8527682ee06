// Where the store operations write their log lines: the service hands its
// daily log in as this function. A sink never throws.
#ifndef TARVO_STORAGE_REGISTRO_H_
#define TARVO_STORAGE_REGISTRO_H_

#include <functional>
#include <string_view>

namespace tarvo::storage {

using GravaLogFn = std::function<void(std::string_view texto)>;

}  // namespace tarvo::storage

#endif  // TARVO_STORAGE_REGISTRO_H_
