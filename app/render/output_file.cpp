/*
 * Writes to a temporary file in the target's folder and puts it in place of the target on
 * `commit`, so a write that fails part-way leaves an existing target as it was. The order is
 * `create`, then `write` with `seek` and `tell` as needed, then `commit`. The folder descriptor
 * opened at the start is kept with the temporary, since the commit and the flush of the folder
 * entry need it too.
 */
#include "app/render/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "app/core/file_descriptor.h"
#include "app/core/file_io.h"

namespace velmora {

std::filesystem::path output_folder_of(const std::filesystem::path& target) {
    const std::filesystem::path parent = target.parent_path();
    // A bare name such as "mix.ogg" has an empty parent, which cannot be opened as a folder, so
    // the current folder stands in.
    return parent.empty() ? std::filesystem::path(".") : parent;
}

Result<OutputFile> OutputFile::create(const std::filesystem::path& target) {
    if (target.filename().empty()) return fail("Output path names no file: " + target.string());
    FileDescriptor folder(::open(output_folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) return system_failure(errno);

    const std::string target_name = target.filename().string();
    // This runs before the claim, which takes over the folder descriptor.
    remove_abandoned_temporaries(folder.get(), target_name);
    Result<ClaimedTemporary> temporary = claim_temporary(std::move(folder), target_name);
    if (!temporary) return fail(temporary.error());
    return OutputFile(std::move(*temporary), target);
}

OutputFile::OutputFile(ClaimedTemporary temporary, std::filesystem::path target)
    : temporary_(std::move(temporary)), target_(std::move(target)) {}

Result<void> OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (temporary_.fd() < 0) return fail("Output file is closed");
    if (auto written = write_fd(temporary_.fd(), bytes); !written) return written;
    // Counts the bytes handed over rather than the file position, so bytes rewritten after a
    // `seek` count again.
    unflushed_bytes_ += bytes.size();
    if (unflushed_bytes_ >= kWritebackBytes) {
        unflushed_bytes_ = 0;
        // Only starts the writing (pages already being written are left
        // alone), so the disk works while the render goes on. A failure
        // here is reported by the flush at `commit`.
        ::sync_file_range(temporary_.fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    return {};
}

Result<void> OutputFile::seek(std::uint64_t offset) {
    if (temporary_.fd() < 0) return fail("Output file is closed");
    // An offset past the end is accepted; a later write there leaves a gap that reads as zeros.
    if (::lseek(temporary_.fd(), static_cast<off_t>(offset), SEEK_SET) < 0) return system_failure(errno);
    return {};
}

Result<std::uint64_t> OutputFile::tell() const {
    if (temporary_.fd() < 0) return fail("Output file is closed");
    // Moving by 0 from the current position reports it without changing it.
    const off_t position = ::lseek(temporary_.fd(), 0, SEEK_CUR);
    if (position < 0) return system_failure(errno);
    return static_cast<std::uint64_t>(position);
}

Result<void> OutputFile::commit() {
    if (temporary_.fd() < 0) return fail("Output file is closed");
    // The target is given by name within the already open folder, so its path is not looked up
    // again.
    if (auto committed = temporary_.commit(temporary_.folder_fd(), target_.filename().string()); !committed) {
        return committed;
    }
    ::fsync(temporary_.folder_fd());  // best effort: the rename itself has succeeded
    return {};
}

Result<void> write_output_file(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
    auto file = OutputFile::create(target);
    if (!file) return fail(file.error());
    if (auto written = file->write(bytes); !written) return written;
    return file->commit();
}

}  // namespace velmora
