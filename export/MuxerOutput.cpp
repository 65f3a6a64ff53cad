/*
 * Joins FFmpeg's muxing to an OutputFile: the muxer writes into an AVIOContext, whose callbacks
 * pass bytes and seeks on to file_, which keeps the first errno. The order of calls is open,
 * writeHeader, write for the packets, then finish, with the streams added to the context between
 * open and writeHeader. Failures come back as text, and an empty string means success.
 */
#include "MuxerOutput.h"

#include "FfmpegError.h"
#include "FfmpegPtr.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
}

namespace {

constexpr int kBufferBytes = 256 * 1024;

int WritePacket(void* opaque, std::uint8_t* data, int size) {
    auto* file = static_cast<OutputFile*>(opaque);
    return file->write(data, static_cast<std::size_t>(size)) ? size : AVERROR(file->error());
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<OutputFile*>(opaque);
    // FFmpeg is asking for the length here, which must not move the file position.
    if (whence & AVSEEK_SIZE)
        return file->size();
    const std::int64_t at = file->seek(offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(file->error()) : at;
}

} // namespace

// The buffer is taken from io_ rather than remembered from open, since FFmpeg may have replaced it
// meanwhile, and avio_context_free leaves it to the caller. io_ holds the address of file_, so
// this object must stay where it is once opened.
MuxerOutput::~MuxerOutput() {
    if (context_)
        avformat_free_context(context_);
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

std::string MuxerOutput::failure(const char* what, int code) const {
    // The file's own error says more than FFmpeg's translation of it (a full disk stays one).
    const int error = file_.error();
    return std::string(what) + ": " +
           (error != 0 ? std::string(std::strerror(error)) : ffmpeg::errorText(code));
}

std::string MuxerOutput::open(const StagingFolder& folder, const QString& name,
                              const std::string& muxer) {
    file_ = folder.create(name);
    if (!file_.isOpen())
        return "cannot create " + name.toStdString() + ": " + std::strerror(file_.error());
    int rc = avformat_alloc_output_context2(&context_, nullptr, muxer.c_str(), nullptr);
    if (rc < 0 || !context_)
        return failure("no muxer", rc);
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (!buffer)
        return "out of memory";
    io_ = avio_alloc_context(buffer, kBufferBytes, 1, &file_, nullptr, WritePacket, Seek);
    if (!io_) {
        av_free(buffer);
        return "out of memory";
    }
    context_->pb = io_;
    context_->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    return {};
}

std::string MuxerOutput::writeHeader(const std::string& options) {
    AVDictionary* raw = nullptr;
    if (!options.empty())
        av_dict_parse_string(&raw, options.c_str(), "=", ":", 0);
    // avformat_write_header frees the dictionary it is given and hands back one with the options
    // it did not take, so ownership is let go for the call and taken back after it. Whatever is
    // left then counts as a failure.
    ffmpeg::DictionaryPtr dictionary(raw);
    AVDictionary* pass = dictionary.release();
    const int rc = avformat_write_header(context_, &pass);
    dictionary.reset(pass);
    if (rc < 0)
        return failure("cannot write the header", rc);
    if (dictionary)
        return std::string("the muxer does not take ") +
               av_dict_get(dictionary.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX)->key;
    return {};
}

std::string MuxerOutput::write(AVPacket* packet) {
    const int rc = av_interleaved_write_frame(context_, packet);
    return rc < 0 ? failure("cannot write a packet", rc) : std::string();
}

std::string MuxerOutput::finish() {
    const int rc = av_write_trailer(context_);
    if (rc < 0)
        return failure("cannot finish the file", rc);
    // The flush returns nothing, so its outcome is read from io_->error. It has to come before the
    // sync, which covers just the bytes that have reached the file.
    avio_flush(io_);
    if (io_->error < 0)
        return failure("cannot write", io_->error);
    if (!file_.finish())
        return failure("cannot write", AVERROR(file_.error()));
    return {};
}
