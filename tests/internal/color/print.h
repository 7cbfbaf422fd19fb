#ifndef KAVROLIN_TESTS_INTERNAL_COLOR_PRINT_H_
#define KAVROLIN_TESTS_INTERNAL_COLOR_PRINT_H_

#include <ostream>

#include "internal/color/names.h"

namespace color {

// Lets GoogleTest show a Color in failure messages.
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "{" << c.red << ", " << c.green << ", " << c.blue << "}";
}

}  // namespace color

#endif  // KAVROLIN_TESTS_INTERNAL_COLOR_PRINT_H_
