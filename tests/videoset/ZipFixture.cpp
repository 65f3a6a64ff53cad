/*
 * Builds zip archives on disk for tests in two ways: through libzip from a list of entries, or by
 * joining hand-made records for one entry of huge declared size. Both report failure as text and
 * success as an empty string. The libzip path keeps the open archive in a guard that discards it
 * on every early return. The manual path composes its records from the little-endian helpers and
 * needs the length of each part before it can state the offsets that follow.
 */
#include "ZipFixture.h"

#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace zipfixture {
namespace {

struct Discarder {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

std::string lastError(zip_t* archive) {
    return zip_error_strerror(zip_get_error(archive));
}

} // namespace

std::string writeZip(const std::string& path, const std::vector<Entry>& entries) {
    int code = 0;
    std::unique_ptr<zip_t, Discarder> archive(
        zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!archive)
        return "cannot create " + path;
    for (const Entry& entry : entries) {
        const zip_flags_t encoding = entry.cp437 ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8;
        zip_int64_t index = -1;
        if (entry.kind == Kind::Folder) {
            index = zip_dir_add(archive.get(), entry.name.c_str(), encoding);
        } else {
            // The source only refers to entry.data, and the final 0 leaves ownership with the
            // caller. libzip reads the bytes in zip_close, so entries must stay unchanged until
            // then.
            zip_source_t* source =
                zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
            if (!source)
                return lastError(archive.get());
            index = zip_file_add(archive.get(), entry.name.c_str(), source, encoding);
            if (index < 0) {
                // libzip takes over the source only when the add succeeds, so a failed add leaves
                // it to be freed here.
                zip_source_free(source);
                return lastError(archive.get());
            }
        }
        if (index < 0)
            return lastError(archive.get());
        const auto at = static_cast<zip_uint64_t>(index);
        if (entry.kind != Kind::Folder &&
            zip_set_file_compression(archive.get(), at, entry.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                     1) != 0)
            return lastError(archive.get());
        // Unix readers look for the file mode in the upper 16 bits of the external attributes; the
        // entry's data serves as the link's target.
        if (entry.kind == Kind::Symlink &&
            zip_file_set_external_attributes(archive.get(), at, 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16) != 0)
            return lastError(archive.get());
        if (entry.encrypt &&
            zip_file_set_encryption(archive.get(), at, ZIP_EM_AES_256, "secret") != 0)
            return lastError(archive.get());
    }
    // zip_close writes the archive and frees it only on success.
    if (zip_close(archive.get()) != 0)
        return lastError(archive.get());
    // A successful zip_close has already freed the handle, so the guard must let go of it or it
    // would be discarded a second time.
    archive.release();
    return {};
}

} // namespace zipfixture

namespace zipfixture {

// Low byte first: 0x1234 becomes the bytes 34 12. Bits above the sixteenth are dropped.
std::string Le16(unsigned v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string Le32(std::uint32_t v) {
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}
std::string Le64(std::uint64_t v) {
    return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}

std::string writeHugeStoredZip(const std::string& path, const std::string& name,
                               std::uint64_t size_bytes) {
    const std::string zip64 = Le16(1) + Le16(16) + Le64(size_bytes) + Le64(size_bytes);
    // Shared by the local and central headers so that they agree. The two 0xFFFFFFFF sizes send
    // readers to the zip64 field for the real ones.
    const std::string common = Le16(0) + Le16(0) + Le16(0) + Le16(0x21) + Le32(0) +
                               Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le16(name.size()) +
                               Le16(zip64.size());
    const std::string local = Le32(0x04034b50) + Le16(45) + common + name + zip64;
    const std::string central = Le32(0x02014b50) + Le16(45) + Le16(45) + common + Le16(0) +
                                Le16(0) + Le16(0) + Le32(0) + Le32(0) + name + zip64;
    const std::uint64_t central_offset = local.size() + size_bytes;
    const std::uint64_t end64_offset = central_offset + central.size();
    // The 44 counts what follows the signature and this length field itself: 2 + 2 + 4 + 4 + 8 + 8
    // + 8 + 8.
    const std::string end64 = Le32(0x06064b50) + Le64(44) + Le16(45) + Le16(45) + Le32(0) +
                              Le32(0) + Le64(1) + Le64(1) + Le64(central.size()) +
                              Le64(central_offset);
    const std::string locator = Le32(0x07064b50) + Le32(0) + Le64(end64_offset) + Le32(1);
    const std::string end = Le32(0x06054b50) + Le16(0) + Le16(0) + Le16(1) + Le16(1) +
                            Le32(central.size()) + Le32(0xFFFFFFFF) + Le16(0);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << local;
    // Seeking past the end leaves a hole: the entry's data takes no room.
    out.seekp(static_cast<std::streamoff>(central_offset));
    out << central << end64 << locator << end;
    out.close();
    // A failed open, write, seek or close leaves the stream in a failed state, so one test at the
    // end covers them all.
    return out ? std::string() : "cannot write " + path;
}

} // namespace zipfixture
