// A shared library loaded with dlopen when a feature first needs it, and its
// functions looked up by name. It stays mapped after it is let go
// (RTLD_NODELETE): a library such as libpq leaves threads and handlers of its
// own libraries behind, which must not find their code gone.
//
// Each library's functions are written once, as a list of X(member, symbol)
// lines:
//
//   #define LIBDSK_FUNCTIONS(X) X(open, dsk_open) X(close, dsk_close)
//   TAGSCR_FUNCTION_TABLE(LibDsk, LIBDSK_FUNCTIONS)
//
// which gives the struct of pointers; LibraryFunctions<LibDsk> fills it from
// the loaded library, and TAGSCR_LINKED_FUNCTIONS(LibDsk, LIBDSK_FUNCTIONS)
// from the linked one where a program links it.
#pragma once

#include <dlfcn.h>

#include <string>

namespace host {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* file)
        : file_(file), handle_(::dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
    {
        if (handle_ == nullptr) {
            const char* said = ::dlerror();
            problem_ = said != nullptr ? said : file_ + ": cannot be loaded";
        }
    }
    ~LoadedLibrary()
    {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    [[nodiscard]] bool loaded() const { return handle_ != nullptr; }
    // Why the library could not be loaded, or which function it lacks:
    // "libdsk.so.4: no function dsk_open"; empty while neither is so.
    [[nodiscard]] const std::string& problem() const { return problem_; }

    // Stores the function called `name` in `function`; false when it is
    // missing, which problem() then names.
    template <typename Function>
    bool find(const char* name, Function& function)
    {
        void* const symbol = handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
        // dlsym hands functions out as object addresses; this is how it is meant to be used.
        function = reinterpret_cast<Function>(symbol);
        if (symbol == nullptr && problem_.empty()) {
            problem_ = file_ + ": no function " + name;
        }
        return symbol != nullptr;
    }

private:
    std::string file_;
    void* handle_;
    std::string problem_;
};

// A library loaded and every function of its list looked up, once: kept for
// the rest of the process in a static of its one caller, which hands it out
// as `const LibraryFunctions<Functions>&`. `package`, when given, is named
// after the loader's words: where the library comes from.
template <typename Functions>
class LibraryFunctions {
public:
    explicit LibraryFunctions(const char* file, const char* package = nullptr) : library_(file)
    {
        bool complete = library_.loaded();
        if (complete) {
            each_function(functions_, [&](const char* name, auto& function) {
                complete = complete && library_.find(name, function);
            });
        }
        complete_ = complete;
        if (!complete_) {
            problem_ = library_.problem();
            if (package != nullptr) {
                problem_ += std::string(" (Debian package ") + package + ")";
            }
        }
    }

    // The functions, or nullptr when the library or one of them is missing.
    [[nodiscard]] const Functions* get() const { return complete_ ? &functions_ : nullptr; }
    // Why get() gives nothing; empty when it gives the functions.
    [[nodiscard]] const std::string& problem() const { return problem_; }

private:
    LoadedLibrary library_;
    Functions functions_{};
    bool complete_ = false;
    std::string problem_;
};

}  // namespace host

// The arguments are names, which no parentheses may enclose.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define TAGSCR_FUNCTION_POINTER(member, symbol) decltype(&::symbol) member = nullptr;
#define TAGSCR_FUNCTION_VISIT(member, symbol) visit(#symbol, functions.member);
#define TAGSCR_FUNCTION_LINKED(member, symbol) .member = &::symbol,

// The struct `Name` of a pointer for each function of LIST, and the
// each_function() that LibraryFunctions looks them up through.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define TAGSCR_FUNCTION_TABLE(Name, LIST)                   \
    struct Name {                                           \
        LIST(TAGSCR_FUNCTION_POINTER)                       \
    };                                                      \
    template <typename Visit>                               \
    void each_function(Name& functions, const Visit& visit) \
    {                                                       \
        LIST(TAGSCR_FUNCTION_VISIT)                         \
    }
// NOLINTEND(bugprone-macro-parentheses)

// A `Name` filled with the functions of LIST as the linker resolved them.
#define TAGSCR_LINKED_FUNCTIONS(Name, LIST) \
    Name                                    \
    {                                       \
        LIST(TAGSCR_FUNCTION_LINKED)        \
    }
