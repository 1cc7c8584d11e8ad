// A shared library loaded with dlopen when a feature first needs it, and its
// functions looked up by name. It stays mapped after it is let go
// (RTLD_NODELETE): a library such as libpq leaves threads and handlers of its
// own libraries behind, which must not find their code gone.
#pragma once

#include <dlfcn.h>

namespace machine {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* file) : handle_(::dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
    ~LoadedLibrary()
    {
        if (handle_ != nullptr) {
            ::dlclose(handle_);
        }
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    [[nodiscard]] bool loaded() const { return handle_ != nullptr; }

    // Stores the function called `name` in `function`; false when it is missing.
    template <typename Function>
    bool find(const char* name, Function& function) const
    {
        void* const symbol = handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
        // dlsym hands functions out as object addresses; this is how it is meant to be used.
        function = reinterpret_cast<Function>(symbol);
        return symbol != nullptr;
    }

private:
    void* handle_;
};

}  // namespace machine
