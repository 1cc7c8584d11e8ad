/*
 * Keeps files as byte vectors in the store's map. An input file reads from a copy taken at open,
 * while an output file gathers its bytes and changes the map only in commit. Both look at the
 * store's faults on each call, so a fault set after opening still takes effect, and the store must
 * outlive the files it hands out.
 */
#include "machine/memory_file_store.hpp"

#include <algorithm>
#include <cerrno>

namespace machine {
namespace {

class MemoryInputFile final : public InputFile {
public:
    MemoryInputFile(std::vector<std::uint8_t> bytes, const FileFaults& faults)
        : bytes_(std::move(bytes)), faults_(faults)
    {
    }

    ReadResult read(std::span<std::uint8_t> into) override
    {
        if (faults_.read != 0) {
            return {0, faults_.read};
        }
        // position_ never passes the size, so the subtraction cannot wrap. At the end the count is
        // 0 with no error, which tells the caller that the file is finished.
        const std::size_t count = std::min(into.size(), bytes_.size() - position_);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, into.begin());
        position_ += count;
        return {count, 0};
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    const FileFaults& faults_;
};

class MemoryOutputFile final : public OutputFile {
public:
    MemoryOutputFile(MemoryFileStore& store, std::string name) : store_(store), name_(std::move(name)) {}

    int write(std::span<const std::uint8_t> bytes) override
    {
        // An injected fault takes none of the bytes, not even a part of them.
        if (store_.faults.write != 0) {
            return store_.faults.write;
        }
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        return 0;
    }

    Committed commit() override
    {
        if (store_.faults.commit != 0) {
            // Without this flag a failed commit leaves the old entry, if there is one, untouched.
            if (store_.faults.commit_loses_old_file) {
                store_.files.erase(name_);
            }
            return {store_.faults.commit, store_.faults.commit_loses_old_file};
        }
        store_.files[name_] = pending_;
        return {};
    }

private:
    MemoryFileStore& store_;
    std::string name_;
    std::vector<std::uint8_t> pending_;
};

}  // namespace

Opened<InputFile> MemoryFileStore::open_input(std::string_view name)
{
    if (faults.open_input != 0) {
        return {nullptr, faults.open_input};
    }
    const auto found = files.find(name);
    if (found == files.end()) {
        return {nullptr, ENOENT};
    }
    return {std::make_unique<MemoryInputFile>(found->second, faults), 0};
}

Opened<OutputFile> MemoryFileStore::open_output(std::string_view name)
{
    if (faults.open_output != 0) {
        return {nullptr, faults.open_output};
    }
    // The entry changes only on commit; until then the old bytes stay.
    return {std::make_unique<MemoryOutputFile>(*this, std::string(name)), 0};
}

}  // namespace machine
