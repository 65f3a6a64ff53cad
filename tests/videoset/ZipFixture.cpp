#include "ZipFixture.h"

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
            zip_source_t* source =
                zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
            if (!source)
                return lastError(archive.get());
            index = zip_file_add(archive.get(), entry.name.c_str(), source, encoding);
            if (index < 0) {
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
    archive.release();
    return {};
}

} // namespace zipfixture
