/*
 * Unpacks a zip package into a folder so that the target changes only after the whole package has
 * been unpacked. Unzip opens the archive with libzip, checks the stored names in a reading of its
 * own, and creates a staging folder beside the target. Unpacker writes the entries there one by
 * one, checking name, type and size, and stops at the first problem. ReplaceFolder then swaps the
 * staging folder in by renaming. The steps report through one error text, and a failure removes
 * the staging folder.
 */
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "common_unzip.h"
#include "LittleEndian.h"

namespace fs = std::filesystem;

namespace {

// The file type bits of a Unix mode, in octal: 0100644 masked gives 0100000, a regular file.
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kTypeRegular = 0100000;
constexpr uint32_t kTypeDirectory = 0040000;

struct ArchiveCloser {
    // Discarding closes the archive without trying to write anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// Why a name may not become a path, or "" when it may.
std::string NameProblem(const std::string& name) {
    if (name.empty())
        return "empty name";
    if (name.front() == '/')
        return "absolute name";
    // On Windows a backslash separates folders and a colon marks a drive, so such a name could
    // mean a different place there.
    if (name.find('\\') != std::string::npos)
        return "backslash in name";
    if (name.find(':') != std::string::npos)
        return "colon in name";
    size_t start = 0;
    // Compares whole parts between slashes: "a/../b" is refused, while "a..b" passes. The last
    // part ends at name.size(), which moves start past the end and stops the loop.
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0)
            return "\"..\" in name";
        start = end + 1;
    }
    return {};
}

// Makes names equal that would meet on a file system ignoring case: "Docs/A.TXT" and "docs/a.txt"
// give one key. Without the closing slash, a folder "a/" also clashes with a file "a".
std::string FoldedKey(std::string name) {
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// Names as the central directory stores them (zip64 included). Only what the name check needs
// is read; libzip does the rest of the work and its own consistency checks.
class RawCentralDirectory {
public:
    bool Read(const std::string& path, std::vector<std::string>& names) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        in.seekg(0, std::ios::end);
        const auto size = uint64_t(in.tellg());
        // The end record takes 22 bytes and its comment at most 65535, so it must lie within this
        // tail.
        const uint64_t tailSize = std::min<uint64_t>(size, 22 + 65535);
        std::vector<uint8_t> tail(tailSize);
        in.seekg(std::streamoff(size - tailSize));
        if (!in.read(reinterpret_cast<char*>(tail.data()), std::streamsize(tailSize)))
            return false;
        uint64_t eocd = 0;
        if (!FindEndRecord(tail, eocd))
            return false;
        LeReader end(tail);
        uint64_t entries = end.U16At(eocd + 10);
        uint64_t directoryOffset = end.U32At(eocd + 16);
        // All bits set in either field means that the real value stands in the zip64 record.
        if ((entries == 0xFFFF || directoryOffset == 0xFFFFFFFF) &&
            !ReadZip64(in, tail, eocd, entries, directoryOffset))
            return false;
        in.seekg(std::streamoff(directoryOffset));
        for (uint64_t i = 0; i < entries; ++i) {
            // Each directory entry has 46 fixed bytes, then the name, the extra field and the
            // comment. The last two are skipped to reach the next entry.
            std::vector<uint8_t> header(46);
            LeReader entry(header);
            if (!in.read(reinterpret_cast<char*>(header.data()), 46) || entry.U32At(0) != 0x02014b50)
                return false;
            const uint64_t nameLength = entry.U16At(28);
            const uint64_t skip = entry.U16At(30) + entry.U16At(32);
            std::string name(nameLength, '\0');
            if (!in.read(name.data(), std::streamsize(nameLength)))
                return false;
            names.push_back(std::move(name));
            in.seekg(std::streamoff(skip), std::ios::cur);
        }
        return true;
    }

private:
    static bool FindEndRecord(const std::vector<uint8_t>& tail, uint64_t& at) {
        if (tail.size() < 22)
            return false;
        // Searches backwards from the last place where 22 bytes fit. A match counts only if its
        // comment ends exactly at the end of the file: in 100 bytes with a 10-byte comment the
        // record is found at 68, as 68 + 22 + 10 = 100. This passes over signature bytes that
        // merely occur in a comment.
        for (uint64_t i = tail.size() - 22 + 1; i-- > 0;)
            if (LeReader end(tail); end.U32At(i) == 0x06054b50 && i + 22 + end.U16At(i + 20) == tail.size()) {
                at = i;
                return true;
            }
        return false;
    }
    static bool ReadZip64(std::ifstream& in, const std::vector<uint8_t>& tail, uint64_t eocd,
                          uint64_t& entries, uint64_t& directoryOffset) {
        LeReader locator(tail);
        // The zip64 locator is 20 bytes long and stands directly before the end record; its offset
        // field at 8 points to the zip64 record.
        if (eocd < 20 || locator.U32At(eocd - 20) != 0x07064b50)
            return false;
        std::vector<uint8_t> record(56);
        LeReader fields(record);
        in.seekg(std::streamoff(locator.U64At(eocd - 20 + 8)));
        if (!in.read(reinterpret_cast<char*>(record.data()), 56) || fields.U32At(0) != 0x06064b50)
            return false;
        entries = fields.U64At(32);
        directoryOffset = fields.U64At(48);
        return true;
    }
};

// Finds an unused name next to target, such as "out.unpack-123" for "out". Being in the same
// parent folder lets the result be put in place by a plain rename. Nothing is created here, and an
// empty path is returned after 100 failed attempts.
fs::path FreshSibling(const fs::path& target, const char* tag) {
    std::random_device device;
    std::mt19937_64 random(device());
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = target;
        candidate += std::string(tag) + std::to_string(random() % 1000000000ull);
        std::error_code ec;
        if (!fs::exists(candidate, ec) && !ec)
            return candidate;
    }
    return {};
}

// Unpacks one archive once: the names seen and the byte total run across all its entries. Limits
// and error text are held by reference and must outlive the object. Entries already written stay
// in place after a failure; the caller removes the folder.
class Unpacker {
public:
    Unpacker(zip_t* archive, const CUnzipper::Limits& limits, std::string& error)
        : m_archive(archive), m_limits(limits), m_error(error) {}

    bool UnpackAll(const fs::path& into) {
        const zip_int64_t count = zip_get_num_entries(m_archive, 0);
        if (count < 0)
            return Fail("cannot read the entry list");
        if (uint64_t(count) > m_limits.maxEntries)
            return Fail("too many entries");
        for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index)
            if (!UnpackEntry(index, into))
                return false;
        return true;
    }

private:
    bool Fail(const std::string& why) {
        m_error = why;
        return false;
    }
    bool Fail(const std::string& name, const std::string& why) { return Fail("entry \"" + name + "\": " + why); }

    bool UnpackEntry(zip_uint64_t index, const fs::path& into) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // The raw flag gives the name as stored, without conversion to another encoding.
        if (zip_stat_index(m_archive, index, ZIP_FL_ENC_RAW, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            return Fail("cannot read entry " + std::to_string(index));
        const std::string name = stat.name;
        if (const std::string problem = NameProblem(name); !problem.empty())
            return Fail(name, problem);
        // Without this a later entry would overwrite an earlier one, as the output file is opened
        // with truncation.
        if (!m_seen.insert(FoldedKey(name)).second)
            return Fail(name, "duplicate name");
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            return Fail(name, "encrypted");

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(m_archive, index, 0, &opsys, &attributes) != 0)
            return Fail(name, "cannot read attributes");
        // Unix modes stand in the upper 16 bits: 0x81A40000 shifted gives 0x81A4, octal 0100644,
        // so the type is a regular file. Entries marked as DOS carry no such mode and get type 0.
        const uint32_t type = opsys == ZIP_OPSYS_DOS ? 0 : (attributes >> 16) & kTypeMask;
        const bool directoryName = name.back() == '/';
        // Type 0 passes as unspecified. A folder type needs the closing slash in the name, as the
        // slash alone decides below whether a folder or a file is made.
        if (type != 0 && type != kTypeRegular && !(type == kTypeDirectory && directoryName))
            return Fail(name, "link or special file");

        const fs::path path = into / fs::path(name).relative_path();
        std::error_code ec;
        if (directoryName) {
            fs::create_directories(path, ec);
            return ec ? Fail(name, "cannot create folder") : true;
        }
        // An archive need not list a folder before the files in it.
        fs::create_directories(path.parent_path(), ec);
        if (ec)
            return Fail(name, "cannot create folder");
        // Without a declared size 0 is passed on, so only an empty entry then gets through the
        // length check.
        return WriteEntry(index, name, path, (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0);
    }

    // Reads the entry to its end (libzip checks the CRC there) and caps the bytes written.
    bool WriteEntry(zip_uint64_t index, const std::string& name, const fs::path& path, zip_uint64_t declared) {
        EntryPtr entry(zip_fopen_index(m_archive, index, 0));
        if (!entry)
            return Fail(name, zip_strerror(m_archive));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out)
            return Fail(name, "cannot create file");
        std::vector<char> chunk(64 * 1024);
        uint64_t written = 0;
        for (;;) {
            const zip_int64_t got = zip_fread(entry.get(), chunk.data(), chunk.size());
            if (got < 0)
                return Fail(name, zip_file_strerror(entry.get()));
            if (got == 0)
                break;
            written += uint64_t(got);
            m_total += uint64_t(got);
            // Counts the bytes really unpacked, over all entries so far, and is tested before the
            // write, so no more than the limit reaches the disk whatever the headers declare.
            if (m_total > m_limits.maxTotalBytes)
                return Fail(name, "package larger than allowed");
            if (!out.write(chunk.data(), got))
                return Fail(name, "cannot write file");
        }
        if (written != declared)
            return Fail(name, "length does not match its header");
        // Buffered data may be written only on closing, so a full disk can show up as late as
        // here; the stream is tested afterwards.
        out.close();
        return out ? true : Fail(name, "cannot write file");
    }

    zip_t* m_archive;
    const CUnzipper::Limits& m_limits;
    std::string& m_error;
    std::set<std::string> m_seen;
    uint64_t m_total = 0;
};

// Puts staged in place of target; target's old content goes only once staged is there.
bool ReplaceFolder(const fs::path& staged, const fs::path& target, bool overwrite, std::string& error) {
    std::error_code ec;
    const bool exists = fs::exists(target, ec);
    if (exists && !fs::is_directory(target, ec)) {
        error = "target is not a folder";
        return false;
    }
    // Without overwrite an existing empty folder is still accepted; it is moved aside like a full
    // one.
    if (exists && !overwrite && !fs::is_empty(target, ec)) {
        error = "target folder is not empty";
        return false;
    }
    fs::path old;
    if (exists) {
        old = FreshSibling(target, ".old-");
        fs::rename(target, old, ec);
        if (ec) {
            error = "cannot move the old folder aside: " + ec.message();
            return false;
        }
    }
    fs::rename(staged, target, ec);
    if (ec) {
        error = "cannot move the unpacked folder into place: " + ec.message();
        // Puts the old folder back, so that a failed swap leaves the target as it was.
        if (!old.empty())
            fs::rename(old, target, ec);
        return false;
    }
    // The new folder is in place by now, so trouble deleting the old one does not turn the result
    // into a failure.
    if (!old.empty())
        fs::remove_all(old, ec);
    return true;
}

}  // namespace

bool CUnzipper::Unzip(const std::string& archivePath, const std::string& folder, bool overwrite) {
    m_error.clear();
    int code = 0;
    ArchivePtr archive(zip_open(archivePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        zip_error_t zerror;
        // A failed open leaves no archive to ask for its error, so the text is built from the
        // code.
        zip_error_init_with_code(&zerror, code);
        m_error = std::string("cannot open package: ") + zip_error_strerror(&zerror);
        zip_error_fini(&zerror);
        return false;
    }
    // libzip shows a NUL inside a stored name as a blank, so look at the stored bytes themselves.
    std::vector<std::string> rawNames;
    if (!RawCentralDirectory().Read(archivePath, rawNames)) {
        m_error = "cannot read the entry names";
        return false;
    }
    for (const std::string& raw : rawNames)
        if (raw.find('\0') != std::string::npos) {
            m_error = "entry name holds a NUL";
            return false;
        }
    // Both readings must agree on the number of entries; otherwise the names checked above might
    // not be the ones libzip is about to unpack.
    if (rawNames.size() != uint64_t(zip_get_num_entries(archive.get(), 0))) {
        m_error = "entry list is inconsistent";
        return false;
    }
    fs::path target = fs::path(folder).lexically_normal();
    if (!target.has_filename())
        target = target.parent_path();  // "out/" names the folder "out"
    // An empty path or the root has no name to put a sibling beside and cannot be swapped by
    // renaming.
    if (target.empty() || target == target.root_path()) {
        m_error = "no folder to unpack into";
        return false;
    }
    std::error_code ec;
    if (const fs::path parent = target.parent_path(); !parent.empty())
        fs::create_directories(parent, ec);
    const fs::path staged = FreshSibling(target, ".unpack-");
    // create_directory also yields false when the folder already exists, so a name taken since
    // FreshSibling looked is not shared.
    if (ec || staged.empty() || !fs::create_directory(staged, ec)) {
        m_error = "cannot create a folder beside " + folder;
        return false;
    }
    Unpacker unpacker(archive.get(), m_limits, m_error);
    // The target is touched only if all entries were unpacked. After a successful swap staged no
    // longer exists under its own name, so only a failure leaves something to remove.
    const bool ok = unpacker.UnpackAll(staged) && ReplaceFolder(staged, target, overwrite, m_error);
    if (!ok)
        fs::remove_all(staged, ec);
    return ok;
}
