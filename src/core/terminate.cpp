// What ends the launcher if an exception ever escapes: the C++ library's own
// handler prints the exception's type through its demangler, which weighs 45 KB
// of the executable, to a standard error that a GUI program does not have.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
