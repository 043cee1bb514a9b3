#include "store/journal.h"

#include "store/line_splitter.h"
#include "store/posix_names.h"
#include "store/state_folder.h"
#include "store/text_digest.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>

namespace store {

namespace {

// The file: a header, the base's copy of the notes file and its digest, then batches.
//   header: Magic, base digest, base length, copy length (NoCopy for none), header digest
//   batch:  payload length, payload digest, payload
//   payload: edits, each as its position, removed count, inserted length and inserted bytes
// Numbers are 64-bit in the machine's own byte order: the journal never leaves the machine.
// Digests are TextDigest's; a journal that starts with FormerMagic instead was written by a
// version before it, and its digests are formerDigestOf's.
constexpr std::string_view Magic = "MERNOT JOURNAL 2";
constexpr std::string_view FormerMagic = "MERNOT JOURNAL 1";
static_assert(FormerMagic.size() == Magic.size());
constexpr size_t HeaderSize = Magic.size() + 4 * 8;
constexpr uint64_t NoCopy = ~uint64_t(0);
constexpr int MostJournals = 9;
// A journal larger than this was not written by this program: the notes a load takes, the
// edits of a long session and some more.
constexpr size_t MostJournalBytes = size_t(1) << 30;
constexpr size_t CopyChunk = 256 * 1024;

using DigestOf = uint64_t (*)(std::string_view);

DigestOf digestFor(bool former)
{
    return former ? formerDigestOf : TextDigest::of;
}

void putNumber(std::string& out, uint64_t number)
{
    char bytes[8];
    std::memcpy(bytes, &number, 8);
    out.append(bytes, 8);
}

// Reads numbers and bytes from a journal's text; once something is missing, every read fails.
class Reader {
public:
    explicit Reader(std::string_view bytes)
        : bytes_(bytes)
    {
    }

    bool number(uint64_t& value)
    {
        if (bytes_.size() - at_ < 8)
            return false;
        std::memcpy(&value, bytes_.data() + at_, 8);
        at_ += 8;
        return true;
    }

    bool take(uint64_t length, std::string_view& taken)
    {
        if (bytes_.size() - at_ < length)
            return false;
        taken = bytes_.substr(at_, size_t(length));
        at_ += size_t(length);
        return true;
    }

    size_t position() const { return at_; }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

// Text with a gap at the place of the last edit, so that edits near each other, which typing
// makes, cost what they change and not the whole text each.
class GapText {
public:
    explicit GapText(std::string text)
        : text_(std::move(text))
        , gapStart_(text_.size())
        , gapEnd_(text_.size())
    {
    }

    size_t size() const { return text_.size() - (gapEnd_ - gapStart_); }

    bool apply(const TextEdit& edit)
    {
        if (edit.at > size() || edit.removed > size() - edit.at)
            return false;
        moveGapTo(edit.at);
        gapEnd_ += edit.removed;
        if (gapEnd_ - gapStart_ < edit.inserted.size())
            widenGap(edit.inserted.size());
        std::memcpy(text_.data() + gapStart_, edit.inserted.data(), edit.inserted.size());
        gapStart_ += edit.inserted.size();
        return true;
    }

    std::string take()
    {
        text_.erase(gapStart_, gapEnd_ - gapStart_);
        gapStart_ = gapEnd_ = text_.size();
        return std::move(text_);
    }

private:
    void moveGapTo(size_t at)
    {
        char* data = text_.data();
        if (at < gapStart_)
            std::memmove(data + gapEnd_ - (gapStart_ - at), data + at, gapStart_ - at);
        else if (at > gapStart_)
            std::memmove(data + gapStart_, data + gapEnd_, at - gapStart_);
        gapEnd_ = at + (gapEnd_ - gapStart_);
        gapStart_ = at;
    }

    void widenGap(size_t needed)
    {
        const size_t grow = std::max(needed, text_.size() / 2 + 64);
        text_.insert(gapEnd_, grow, '\0');
        gapEnd_ += grow;
    }

    std::string text_;
    size_t gapStart_;
    size_t gapEnd_;
};

// The batches of a journal, from reader on, applied to text; stops at the first batch that is
// not whole, as a crash leaves the last. The size of the journal up to there.
size_t applyBatches(Reader& reader, DigestOf digestOf, GapText& text)
{
    size_t whole = reader.position();
    for (;;) {
        uint64_t length = 0;
        uint64_t digest = 0;
        std::string_view payload;
        if (!reader.number(length) || !reader.number(digest) || !reader.take(length, payload) ||
            digestOf(payload) != digest)
            return whole;
        Reader edits(payload);
        std::vector<TextEdit> batch;
        while (!edits.atEnd()) {
            uint64_t at = 0;
            uint64_t removed = 0;
            uint64_t inserted = 0;
            std::string_view bytes;
            if (!edits.number(at) || !edits.number(removed) || !edits.number(inserted) ||
                !edits.take(inserted, bytes))
                return whole;
            batch.push_back({size_t(at), size_t(removed), std::string(bytes)});
        }
        for (const TextEdit& edit : batch) {
            if (!text.apply(edit))
                return whole;
        }
        whole = reader.position();
    }
}

// The base's text rebuilt from the journal's copy of the notes file: its lines as a load
// gives them, as far as the base went; empty and false when the copy is not the base.
bool rebuildBase(std::string_view copy, DigestOf digestOf, uint64_t digest, uint64_t length,
                 std::string& base)
{
    LineSplitter splitter(base);
    splitter.feed(copy);
    splitter.finish();
    if (base.size() < length)
        return false;
    base.resize(size_t(length));
    return digestOf(base) == digest;
}

// Reads a journal left behind and what its notes were: the base (the loaded text when it
// matches, else rebuilt from its copy) with its whole batches. False for a journal whose
// header is not whole: one that a crash cut short before its first batch, which holds nothing.
bool readJournal(std::string_view bytes, std::string_view loaded, uint64_t loadedDigest,
                 LeftJournal& left, off_t& whole)
{
    Reader reader(bytes);
    std::string_view magic;
    uint64_t digest = 0;
    uint64_t length = 0;
    uint64_t copyLength = 0;
    uint64_t headerDigest = 0;
    std::string_view copy;
    uint64_t copyDigest = 0;
    if (!reader.take(Magic.size(), magic) || (magic != Magic && magic != FormerMagic))
        return false;
    left.formerDigest = magic == FormerMagic;
    const DigestOf digestOf = digestFor(left.formerDigest);
    if (!reader.number(digest) || !reader.number(length) || !reader.number(copyLength) ||
        !reader.number(headerDigest) || digestOf(bytes.substr(0, HeaderSize - 8)) != headerDigest)
        return false;
    const bool copied = copyLength != NoCopy && reader.take(copyLength, copy) &&
                        reader.number(copyDigest) && digestOf(copy) == copyDigest;
    if (copyLength != NoCopy && !copied)
        return false;
    left.matchesLoad = length == loaded.size() &&
                       digest == (left.formerDigest ? formerDigestOf(loaded) : loadedDigest);
    std::string base;
    if (left.matchesLoad)
        base = loaded;
    left.rebuilt =
        left.matchesLoad || (copied && rebuildBase(copy, digestOf, digest, length, base));
    GapText text(left.rebuilt ? std::move(base) : std::string());
    whole = off_t(applyBatches(reader, digestOf, text));
    if (left.rebuilt)
        left.text = text.take();
    return true;
}

std::string journalName(const std::string& notesPath, int number)
{
    std::string suffix = ".journal";
    if (number > 1)
        suffix.append("-").append(std::to_string(number));
    return StateFolder::nameFor(notesPath, suffix);
}

// Opens a journal that is this user's own and has no other name, open for writing, so that
// its lock can be taken.
posix::UniqueFd openOwnJournal(const std::string& path)
{
    posix::UniqueFd fd = posix::openWithoutWaiting(path, O_RDWR | O_NOFOLLOW);
    struct stat info;
    if (!fd || !posix::statOf(fd.get(), info) || !S_ISREG(info.st_mode) ||
        info.st_uid != posix::effectiveUser() || info.st_nlink != 1 ||
        size_t(info.st_size) > MostJournalBytes)
        return posix::UniqueFd();
    return fd;
}

bool readAll(int fd, std::string& bytes)
{
    const auto chunk = std::make_unique_for_overwrite<char[]>(CopyChunk);
    return posix::readChunks(fd, chunk.get(), CopyChunk, 0, [&](std::string_view part) {
               bytes.append(part);
               return bytes.size() <= MostJournalBytes;
           }) == posix::ReadEnd::EndOfFile;
}

} // namespace

void addEdit(std::vector<TextEdit>& edits, TextEdit edit)
{
    if (!edits.empty()) {
        TextEdit& last = edits.back();
        const size_t lastEnd = last.at + last.inserted.size();
        if (edit.removed == 0 && edit.at == lastEnd) {
            last.inserted.append(edit.inserted);
            return;
        }
        if (edit.inserted.empty() && edit.at >= last.at && edit.at + edit.removed == lastEnd) {
            last.inserted.resize(edit.at - last.at);
            return;
        }
    }
    edits.push_back(std::move(edit));
}

bool applyEdits(std::string& text, std::span<const TextEdit> edits)
{
    GapText gapText(std::move(text));
    bool fitted = true;
    for (const TextEdit& edit : edits) {
        if (!gapText.apply(edit)) {
            fitted = false;
            break;
        }
    }
    text = gapText.take();
    return fitted;
}

Journal::Journal(std::string notesPath)
    : notesPath_(std::move(notesPath))
{
}

Journal::~Journal() = default;

void Journal::restart(const JournalBase& base)
{
    remove();
    base_ = base;
}

void Journal::adopt(LeftJournal&& left, const JournalBase& base)
{
    remove();
    base_ = base;
    path_ = std::move(left.path);
    fd_ = std::move(left.fd);
    formerDigest_ = left.formerDigest;
    struct stat info;
    size_ = posix::statOf(fd_.get(), info) ? info.st_size : 0;
}

void Journal::remove()
{
    if (!path_.empty())
        posix::removeFile(path_);
    path_.clear();
    fd_.close();
    size_ = 0;
}

bool Journal::create()
{
    const std::string folder = StateFolder::prepare();
    if (folder.empty())
        return false;
    for (int number = 1; number <= MostJournals && !fd_; ++number) {
        path_ = folder + "/" + journalName(notesPath_, number);
        fd_ = posix::openFile(path_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (!fd_ && errno != EEXIST)
            break;
    }
    if (!fd_ || !posix::tryLockForWriting(fd_.get())) {
        const int error = errno;
        if (fd_)
            posix::removeFile(path_);
        fd_.close();
        path_.clear();
        errno = error;
        return false;
    }
    // The bytes of the notes file, when it still is the file that held the base: should the
    // file change before the next start, the journal's notes can still be rebuilt.
    std::string copyDigestBytes;
    uint64_t copyLength = NoCopy;
    const posix::UniqueFd notes = posix::openWithoutWaiting(notesPath_, O_RDONLY);
    struct stat info;
    off_t at = off_t(HeaderSize);
    if (notes && posix::statOf(notes.get(), info) && S_ISREG(info.st_mode) &&
        FileStamp(info) == base_.stamp) {
        TextDigest digest;
        const auto chunk = std::make_unique_for_overwrite<char[]>(CopyChunk);
        bool written = true;
        const posix::ReadEnd end =
            posix::readChunks(notes.get(), chunk.get(), CopyChunk, 0, [&](std::string_view part) {
                digest.add(part);
                written = posix::writeAllAt(fd_.get(), part, at);
                at += off_t(part.size());
                return written;
            });
        if (written && end == posix::ReadEnd::EndOfFile) {
            copyLength = uint64_t(at) - HeaderSize;
            putNumber(copyDigestBytes, digest.value());
        } else {
            // What a full disk let in of the copy goes: the batches follow the header.
            at = off_t(HeaderSize);
            posix::truncate(fd_.get(), at);
        }
    }
    formerDigest_ = false;
    std::string header(Magic);
    putNumber(header, base_.digest);
    putNumber(header, base_.length);
    putNumber(header, copyLength);
    putNumber(header, TextDigest::of(header));
    if (!posix::writeAllAt(fd_.get(), header, 0) ||
        !posix::writeAllAt(fd_.get(), copyDigestBytes, at)) {
        const int error = errno;
        remove();
        errno = error;
        return false;
    }
    size_ = at + off_t(copyDigestBytes.size());
    if (const posix::UniqueFd fd = posix::openFolder(folder))
        posix::sync(fd.get());
    return true;
}

bool Journal::append(std::span<const TextEdit> edits)
{
    if (edits.empty())
        return true;
    if (!fd_ && !create())
        return false;
    std::string payload;
    for (const TextEdit& edit : edits) {
        putNumber(payload, edit.at);
        putNumber(payload, edit.removed);
        putNumber(payload, edit.inserted.size());
        payload.append(edit.inserted);
    }
    std::string batch;
    putNumber(batch, payload.size());
    putNumber(batch, digestFor(formerDigest_)(payload));
    batch.append(payload);
    if (!posix::writeAllAt(fd_.get(), batch, size_) || !posix::syncData(fd_.get())) {
        // Nothing half written may stay before the next batch.
        const int error = errno;
        posix::truncate(fd_.get(), size_);
        errno = error;
        return false;
    }
    size_ += off_t(batch.size());
    return true;
}

std::string Journal::keepAside(LeftJournal& left, std::chrono::system_clock::time_point now)
{
    const std::string folder = left.path.substr(0, left.path.rfind('/'));
    const std::string notesName = left.path.substr(folder.size() + 1);
    const std::string kept = folder + "/" + notesName + "-" + StateFolder::timeOf(now);
    return posix::renameWithoutReplacing(left.path, kept) ? kept : left.path;
}

std::vector<LeftJournal> Journal::findLeft(const std::string& notesPath, std::string_view loaded,
                                           uint64_t loadedDigest)
{
    std::vector<LeftJournal> found;
    const std::string folder = StateFolder::path();
    if (folder.empty())
        return found;
    for (int number = 1; number <= MostJournals; ++number) {
        LeftJournal left;
        left.path = folder + "/" + journalName(notesPath, number);
        left.fd = openOwnJournal(left.path);
        std::string bytes;
        if (!left.fd || !posix::tryLockForWriting(left.fd.get()) || !readAll(left.fd.get(), bytes))
            continue;
        off_t whole = 0;
        left.readable = readJournal(bytes, loaded, loadedDigest, left, whole);
        // A batch that a crash cut short goes, so that the next batch follows the last whole one.
        if (left.readable && size_t(whole) < bytes.size())
            posix::truncate(left.fd.get(), whole);
        found.push_back(std::move(left));
    }
    return found;
}

} // namespace store
