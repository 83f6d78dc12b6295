/*
 * Turns a zip package held in memory into a map of names to bytes, and a list of entries into
 * package bytes, through libzip. Reading checks the entry count, then each entry's declared sizes,
 * and inflates an entry only once those pass; a single failure throws and nothing partial is
 * returned. Writing queues the entries in an archive over a growing memory buffer, closes it to
 * produce the package, then reads that buffer back.
 */
#include "wrappers/QVImport/QVZipPackage.h"

#include "platform/Exception.h"

#include <zip.h>

#include <memory>

namespace {

Exception badPackage() {
    return Exception(QStringLiteral("文件格式错误"));
}

Exception tooLarge(const QString& name) {
    return Exception(QStringLiteral("文件超出允许的大小") + name);
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

bool QVZipPackage::isPackage(const QByteArray& bytes) {
    // The second signature is the end-of-directory record, which is what a package without entries
    // starts with.
    return bytes.startsWith(QByteArray("PK\x03\x04", 4)) || bytes.startsWith(QByteArray("PK\x05\x06", 4));
}

std::map<QString, QByteArray> QVZipPackage::read(const QByteArray& package, const QVZipLimits& limits) {
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the caller's bytes in place; the archive closes it.
    zip_source_t* source = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        throw badPackage();
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it and must be the one to free it.
        zip_source_free(source);
        throw badPackage();
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > limits.maxEntries)
        throw badPackage();
    std::map<QString, QByteArray> out;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            throw badPackage();
        const QString name = QString::fromUtf8(st.name);
        // Directory entries carry no data; they are left out of the map but still count towards
        // maxEntries.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // The declared sizes decide before a byte is inflated.
        const qint64 size = qint64(st.size), packed = qint64(st.comp_size);
        // The unsigned comparison comes first, so a size too big for qint64 is refused before its
        // converted value matters. Subtracting from maxTotalSize avoids an overflowing sum.
        if (st.size > zip_uint64_t(limits.maxEntrySize) || size > limits.maxTotalSize - total)
            throw tooLarge(name);
        // 1 MiB packed into 4096 bytes gives 256 and is refused at the default 200. A packed size
        // of 0 counts as 1 to avoid dividing by zero.
        if (size > (64 << 10) && size / std::max<qint64>(packed, 1) > limits.maxRatio)
            throw tooLarge(name);
        total += size;
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file)
            throw badPackage();
        QByteArray data(qsizetype(size), Qt::Uninitialized);
        qint64 got = 0;
        // A read may deliver less than asked for; an end or error before the declared size means a
        // damaged package.
        while (got < size) {
            const zip_int64_t n = zip_fread(file.get(), data.data() + got, zip_uint64_t(size - got));
            if (n <= 0)
                throw badPackage();
            got += n;
        }
        // Only a result of 0 confirms that the data ends at its declared size; an extra byte or a
        // read error is refused.
        char extra;
        if (zip_fread(file.get(), &extra, 1) != 0)
            throw tooLarge(name);
        // When a name occurs twice, the later entry replaces the earlier one, though both count
        // towards the total.
        out[name] = data;
    }
    return out;
}

QByteArray QVZipPackage::write(const QList<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        zip_error_fini(&error);
        throw Exception(QStringLiteral("压缩错误"));
    }
    // Kept past the archive's close, to read the package back.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    // Releases what is still held and returns the exception for the caller to throw. archive must
    // be null once it is closed or discarded, or it would be released twice.
    auto fail = [&]() {
        if (archive)
            zip_discard(archive);
        zip_source_free(buffer);
        return Exception(QStringLiteral("压缩错误"));
    };
    if (!archive)
        throw fail();
    for (const Entry& entry : entries) {
        // Each entry's bytes are copied by the source (freed with it); an empty entry has no bytes
        // to copy, since the source would not free a buffer of no length.
        void* copy = nullptr;
        if (!entry.data.isEmpty()) {
            copy = malloc(size_t(entry.data.size()));
            if (!copy)
                throw fail();
            memcpy(copy, entry.data.constData(), size_t(entry.data.size()));
        }
        // The last argument hands the block to libzip, which releases it with free(), hence malloc
        // above.
        zip_source_t* data = zip_source_buffer(archive, copy, zip_uint64_t(entry.data.size()), copy ? 1 : 0);
        if (!data) {
            free(copy);
            throw fail();
        }
        // On success the archive owns the source; on failure it is still ours to free. A repeated
        // name replaces the earlier entry's data.
        const zip_int64_t index =
            zip_file_add(archive, entry.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            throw fail();
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    // Compression and writing happen here, so the sources must live until now. A failed close
    // leaves the archive open, so it is discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        archive = nullptr;
        throw fail();
    }
    archive = nullptr;
    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0)
        throw fail();
    out.resize(qsizetype(st.size));
    const zip_int64_t n = zip_source_read(buffer, out.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    if (n != zip_int64_t(st.size))
        throw Exception(QStringLiteral("压缩错误"));
    return out;
}
