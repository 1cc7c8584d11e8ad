/*
 * Loads libcups at run time and fills a table of its functions. load_cups() runs load() once and
 * returns the same result afterwards: either a pointer to the full table, or null with the reason.
 * A single missing function makes the whole library count as unavailable, so no caller sees a
 * table with gaps.
 */
#include "host/printer/cups_library.hpp"

#include <dlfcn.h>

namespace machine {
namespace {

// Keeps the handle without owning it, and the reason for the last lookup that failed.
class Loader {
public:
    explicit Loader(void* handle) : handle_(handle) {}

    // Looks `name` up into `function`; false, with the loader's reason kept,
    // when it is missing.
    template <typename Function>
    bool find(Function& function, const char* name)
    {
        void* symbol = ::dlsym(handle_, name);
        if (symbol == nullptr) {
            // dlerror() may return null, and a std::string must not be built from that, so the
            // function's name stands in.
            const char* reason = ::dlerror();
            problem_ = reason != nullptr ? reason : name;
            return false;
        }
        // POSIX guarantees that a function found by dlsym can be called
        // through a pointer of its type.
        function = reinterpret_cast<Function>(symbol);
        return true;
    }

    [[nodiscard]] const std::string& problem() const { return problem_; }

private:
    void* handle_;
    std::string problem_;
};

bool find_all(Loader& l, CupsLibrary& c)
{
    // The chain stops at the first name that is missing, so problem() speaks of that one; members
    // after it stay null.
    return l.find(c.server, "cupsServer") && l.find(c.ipp_port, "ippPort") && l.find(c.encryption, "cupsEncryption") &&
           l.find(c.connect, "httpConnect2") && l.find(c.set_timeout, "httpSetTimeout") &&
           l.find(c.close, "httpClose") && l.find(c.get_named_dest, "cupsGetNamedDest") &&
           l.find(c.get_option, "cupsGetOption") && l.find(c.free_dests, "cupsFreeDests") &&
           l.find(c.start_document, "cupsStartDocument") && l.find(c.write_request_data, "cupsWriteRequestData") &&
           l.find(c.finish_document, "cupsFinishDocument") && l.find(c.cancel_job, "cupsCancelJob2") &&
           l.find(c.last_error, "cupsLastError") && l.find(c.last_error_string, "cupsLastErrorString") &&
           l.find(c.user, "cupsUser") && l.find(c.do_request, "cupsDoRequest") &&
           l.find(c.new_request, "ippNewRequest") && l.find(c.add_string, "ippAddString") &&
           l.find(c.add_strings, "ippAddStrings") && l.find(c.add_integer, "ippAddInteger") &&
           l.find(c.find_attribute, "ippFindAttribute") && l.find(c.get_integer, "ippGetInteger") &&
           l.find(c.get_string, "ippGetString") && l.find(c.delete_ipp, "ippDelete");
}

LoadedCups load()
{
    // Never unloaded: its functions may be in use until the process ends.
    void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the library's undefined symbols during dlopen, so an unusable library is
    // reported here and not in the middle of a print.
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        return {nullptr, reason != nullptr ? reason : "libcups.so.2 cannot be loaded"};
    }
    // Static because the returned pointer outlives this call. After a failed lookup it may be
    // partly filled, but then only null is handed out.
    static CupsLibrary library{};
    Loader loader(handle);
    if (!find_all(loader, library)) {
        return {nullptr, loader.problem()};
    }
    return {&library, {}};
}

}  // namespace

const LoadedCups& load_cups()
{
    // A failure is remembered as well, so a library installed later is not noticed until the
    // program starts again.
    static const LoadedCups loaded = load();
    return loaded;
}

}  // namespace machine
