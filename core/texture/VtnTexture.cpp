/*
 * Turns a picture file into a display image and moves it to and from streams. A hash of the file's
 * content names its working copy in the temporary folder, so equal pictures meet at one path.
 * LoadTexture first looks for a registered texture with the same signature to share, and only then
 * decodes the working copy and hands the pixels to the manager. BinSave writes the picture's bytes
 * once and later refers back to them, a reference that LoadFromExternalFile follows. A texture has
 * to close its working copy before asking for its deletion, because its own open handle would
 * prevent it.
 */
#include "core/texture/VtnTexture.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/Ripemd160.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/texture/VtnTextureManager.h"
#include "platform/system/VtnFileLock.h"
#include "platform/system/VtnOwnerFile.h"
#include "platform/system/VtnRemoveFile.h"

VTN_BLOCKPOOL_DEFINE(VtnTexture, 64)

namespace {

// Starts the picture part of a texture record. Back-references hold the position of its first
// byte, and both the writer and the reader compare these bytes before they rely on such a
// position.
const uint8_t kMarker[8] = {0xA5, 0xAF, 0xDB, 0x09, 0x73, 0x56, 0x2E, 0x1A};
constexpr unsigned kPiece = 1000;             // bytes moved per read and write
constexpr int64_t kProgressFrom = 20000;      // pictures smaller than this show no progress

std::u16string Text(const VtnString& s) { return s.m_Wide ? std::u16string(s.m_Wide) : std::u16string(); }
bool Empty(const VtnString& s) { return !s.m_Wide || !*s.m_Wide; }

// Working copies of pictures are shared between textures of equal content,
// in this process and in other instances of the program (the temporary
// folder is per user). A copy that a texture holds open must survive another
// texture's deletion: every open is counted here and holds a shared lock on
// the file, and a deletion happens only when neither is held.
struct WorkingFiles {
    std::mutex lock;
    // Number of open handles per path in this process. An entry is erased when its count reaches
    // 0, so the mere presence of a path means that it is in use.
    std::map<std::string, int> open;

    static WorkingFiles& Get()
    {
        static WorkingFiles files;
        return files;
    }
};

FILE* OpenCounted(const std::string& path)
{
    FILE* f = VtnOpenSharedLocked(path);
    if (!f)
        return nullptr;
    // The file is already locked when the count rises, so a deletion that runs in between still
    // finds the lock.
    WorkingFiles& files = WorkingFiles::Get();
    std::lock_guard<std::mutex> guard(files.lock);
    ++files.open[path];
    return f;
}

// The path must be the one the file was opened with, or the wrong count drops. The handle is set
// to null, which makes a second call do nothing.
void CloseCounted(FILE*& f, const std::string& path)
{
    if (!f)
        return;
    // Closed before the count drops: a deletion in between still sees the path as open and leaves
    // the file alone.
    std::fclose(f);
    f = nullptr;
    WorkingFiles& files = WorkingFiles::Get();
    std::lock_guard<std::mutex> guard(files.lock);
    auto it = files.open.find(path);
    if (it != files.open.end() && --it->second <= 0)
        files.open.erase(it);
}

// Deletes a working file unless some texture holds it open.
void DeleteUnlessOpen(const std::string& path)
{
    if (path.empty())
        return;
    WorkingFiles& files = WorkingFiles::Get();
    std::lock_guard<std::mutex> guard(files.lock);
    // The mutex stays held through the removal, so no count can change between this test and the
    // deletion.
    if (files.open.count(path) != 0)
        return;
    VtnRemoveUnlessLocked(path);
}

// "<temp folder>/Vtn<signature>.tmp" in the private per-user folder; empty
// when no temporary folder is available.
VtnString WorkingPathFor(const VtnString& signature)
{
    char16_t folder[4096];
    if (!Util1::GetTempDir(folder, 4096))
        return VtnString();
    return VtnString(folder) + u"/Vtn" + signature + u".tmp";
}

// Also succeeds when the target already exists, without comparing the two files. That is sound
// only for targets named by content signature, where the same name stands for the same bytes.
bool CopyFile(const std::string& from, const std::string& to)
{
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return false;
    bool exists = false;
    FILE* out = VtnCreateOwnerFileExclusive(to, &exists);
    if (!out) {
        std::fclose(in);
        return exists;  // an existing copy is kept
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n > 0 && std::fwrite(buffer.data(), 1, n, out) != n)
            ok = false;
        // A short read means either the end of the file or an error; the ferror test after the
        // loop tells them apart.
        if (n < buffer.size() || !ok)
            break;
    }
    ok = ok && !std::ferror(in);
    std::fclose(in);
    // Closing flushes the last bytes, so its result counts too. The fclose stands first in the
    // expression so that it runs even when the copy has already failed.
    ok = std::fclose(out) == 0 && ok;
    if (!ok)
        VtnRemoveFile(to);
    return ok;
}

// Writes the wide form only when the text needs it. A null pointer is written as an empty string,
// and a refused write is raised as an exception.
void WriteText(ReadWrite& stream, const VtnString& text)
{
    const long failed = text.NeedWide() ? stream.WriteString(text.m_Wide ? text.m_Wide : u"")
                                        : stream.WriteString(text.m_Char ? text.m_Char : "");
    if (failed)
        throw E_PrematureEOF();
}

// Positioning callbacks are optional in a stream; a missing one is raised like a failing one.
// BinSave asks for the position in each record, so it needs a stream that has them.
int64_t GetPos(ReadWrite& stream)
{
    int64_t position = 0;
    if (!stream.m_GetPos || stream.m_GetPos(stream, position) != 0)
        throw E_PosFile();
    return position;
}

void SetPos(ReadWrite& stream, int64_t position)
{
    if (!stream.m_SetPos || stream.m_SetPos(stream, position) != 0)
        throw E_PosFile();
}

// A signature read from a stream names a file: it must be exactly what
// FileSignature writes.
bool ValidSignature(const VtnString& s)
{
    if (!s.m_Wide || VtnString::Length(s.m_Wide) != 40)
        return false;
    // No dot or path separator passes, so the signature cannot lead the working path out of the
    // temporary folder.
    for (const char16_t* c = s.m_Wide; *c; ++c)
        if (!((*c >= u'0' && *c <= u'9') || (*c >= u'B' && *c <= u'G')))
            return false;
    return true;
}

// Cuts at the last slash of either kind, so paths from different platforms work:
// "C:\pics\wall.jpg" gives "wall.jpg". A path that ends in a separator gives an empty name.
VtnString BaseName(const VtnString& path)
{
    const std::u16string text = Text(path);
    const size_t cut = text.find_last_of(u"/\\");
    return VtnString(cut == std::u16string::npos ? text.c_str() : text.c_str() + cut + 1);
}

}  // namespace

VtnString FileSignature(const VtnString& path)
{
    unsigned char digest[20];
    if (!path.m_Wide || Ripemd160FileDigest(path.m_Wide, digest) != 0)
        return VtnString();
    char16_t text[41];
    for (int i = 0; i < 20; ++i) {
        for (int half = 0; half < 2; ++half) {
            // The high half comes first: the byte 0x1C gives 1 and 12, written as '1' and, with 56
            // + 12 = 68, 'D'.
            const int nibble = half == 0 ? digest[i] >> 4 : digest[i] & 15;
            // Values above 9 are written as the character code 56 + value: B to G.
            text[i * 2 + half] = char16_t(nibble <= 9 ? u'0' + nibble : 56 + nibble);
        }
    }
    text[40] = 0;
    return VtnString(text);
}

VtnTexture::VtnTexture() : m_RefCount(0) {}

VtnTexture::VtnTexture(const VtnString& sourcePath, bool loadNow, VtnTextureManager* manager)
    : m_RefCount(0), m_SourceFile(sourcePath), m_Manager(manager)
{
    if (loadNow)
        LoadTexture(false);
}

VtnTexture::~VtnTexture()
{
    try {
        if (m_Manager) {
            // Leaving the list comes before the signature lookup, whose answer decides whether the
            // display image is still shared. Without a signature nothing can be shared and the
            // image is deleted.
            m_Manager->m_Textures.RemoveElm(this, 1);
            if (m_DisplayId != 0 && (Empty(m_Signature) || !m_Manager->GetTxFromSignature(m_Signature, nullptr)))
                m_Manager->DeleteTexture(m_DisplayId);
        }
        // The own handle has to be closed first, because DeleteUnlessOpen would count it as a user
        // of the file.
        CloseWorkingFile();
        if (!Empty(m_WorkingPath))
            DeleteUnlessOpen(m_WorkingPath.ToUtf8());
    } catch (...) {
    }
}

bool VtnTexture::OpenWorkingFile()
{
    CloseWorkingFile();
    if (Empty(m_WorkingPath))
        return false;
    // The path is remembered separately because m_WorkingPath can change while the old file is
    // still open, as in LoadTexture; CloseWorkingFile needs the old path to lower the right count.
    m_WorkingKey = m_WorkingPath.ToUtf8();
    m_WorkingFile = OpenCounted(m_WorkingKey);
    return m_WorkingFile != nullptr;
}

void VtnTexture::CloseWorkingFile()
{
    CloseCounted(m_WorkingFile, m_WorkingKey);
}

long VtnTexture::DecrementRefCnt()
{
    // fetch_sub returns the value before the subtraction: a count of 1 gives 1 - 1 = 0 and the
    // object is deleted. After a result other than 1 the caller must not touch the texture again.
    if (m_RefCount.fetch_sub(1) - 1 > 0)
        return 1;
    try {
        delete this;
    } catch (...) {
        return 2;
    }
    return 0;
}

// Compares the file's present signature N with the recorded one S, then goes through three stages:
// release the old image, share one from a texture of equal content, or decode the picture anew.
// Without force, unchanged content with a display image returns at once.
long VtnTexture::LoadTexture(bool force)
{
    VtnTextureManager* const manager = m_Manager;
    if (!manager)
        return 1;
    const VtnString N = FileSignature(m_SourceFile);
    const VtnString S = m_Signature;
    const uint32_t I = m_DisplayId;
    const bool sameContent = Text(N) == Text(S);

    // A forced reload of a file that cannot be read keeps the image already shown.
    if (Empty(N) && force && I != 0)
        return 4;
    if (sameContent && !force && I != 0)
        return 0;

    // Release the previous image when no other picture file shares it.
    TableSimpleOf<VtnTexture> A;
    bool imageInUse = false;
    if (!Empty(S) && I != 0) {
        manager->GetTxFromSignature(S, &A);
        bool otherFile = false;
        // Textures of the same source file follow the reload together, so only one with a
        // different source path keeps the old image alive.
        for (unsigned long i = 0; i < A.m_Count; ++i)
            otherFile = otherFile || Text(A.GetAt(i)->m_SourceFile) != Text(m_SourceFile);
        if (!otherFile) {
            CloseWorkingFile();
            manager->DeleteTexture(I);
            for (unsigned long i = 0; i < A.m_Count; ++i) {
                // These textures lose their image as well: the deleted id must not be drawn again,
                // and GetId reloads when it finds 0. Their handles are closed so that the working
                // copy can be deleted below.
                A.GetAt(i)->CloseWorkingFile();
                A.GetAt(i)->m_DisplayId = 0;
            }
            m_DisplayId = 0;
            DeleteUnlessOpen(m_WorkingPath.ToUtf8());
        } else {
            imageInUse = true;
        }
    }

    // Share the display image of a registered texture of the same content.
    if (!Empty(N) || !Empty(S)) {
        // The list from the first lookup is reused when the image is still in use and the content
        // is unchanged. If the source cannot be read, the recorded signature serves for the
        // search.
        if (!(imageInUse && sameContent))
            manager->GetTxFromSignature(Empty(N) ? S : N, &A);
        // Counts down without going below 0, so an empty list skips the loop. Entries without a
        // display image have nothing to share.
        for (unsigned long k = A.m_Count; k-- > 0;) {
            VtnTexture* other = A.GetAt(k);
            if (other->m_DisplayId == 0)
                continue;
            // Taking over the working path together with the id keeps both describing the same
            // content. When the match is this texture itself, only its working file is reopened.
            if (other != this) {
                m_Signature = other->m_Signature;
                m_DisplayId = other->m_DisplayId;
                m_EmbeddedPos = other->m_EmbeddedPos;
                m_WorkingPath = other->m_WorkingPath;
                m_Width = other->m_Width;
                m_Height = other->m_Height;
                m_LastUse = other->m_LastUse;
            }
            OpenWorkingFile();
            return 0;
        }
    }

    // Make this texture's own working copy.
    CloseWorkingFile();
    if (!Empty(N)) {
        const VtnString working = WorkingPathFor(N);
        if (!Empty(working)) {
            // The copy of the former content is dropped, unless some texture still has it open.
            if (Text(working) != Text(m_WorkingPath))
                DeleteUnlessOpen(m_WorkingPath.ToUtf8());
            m_WorkingPath = working;
            // The result is not tested here: when no readable copy exists, reading its size below
            // ends the load with 4.
            CopyFile(m_SourceFile.ToUtf8(), working.ToUtf8());
        }
    }

    long width = 0, height = 0;
    if (Empty(m_WorkingPath) || Util1::ImageReadSize(m_WorkingPath, width, height) != 0)
        return 4;
    std::unique_ptr<unsigned char[]> pixels;
    // Three bytes per pixel, computed in 64 bits; ImageReadPixels demands exactly this size.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 3;
    try {
        pixels.reset(new unsigned char[size_t(bytes)]);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    const long read = Util1::ImageReadPixels(m_WorkingPath, pixels.get(), long(bytes));
    if (read != 0)
        return read;
    m_Width = int32_t(width);
    m_Height = int32_t(height);

    if (!Empty(N) && !sameContent)
        m_DisplayId = 0;  // the old display image belongs to other content
    manager->LoadTexture(pixels.get(), width, height, m_DisplayId, force);
    pixels.reset();

    // The id tells whether the manager produced an image. The signature is stored only after this
    // test, so a failure here does not record the new content as loaded.
    if (m_DisplayId == 0)
        return 1;
    OpenWorkingFile();
    if (!Empty(N))
        m_Signature = N;
    // The listed textures had no display image of their own to offer; they now share the new one
    // and need not decode the picture again.
    for (unsigned long i = 0; i < A.m_Count; ++i)
        A.GetAt(i)->m_DisplayId = m_DisplayId;
    return 0;
}

uint32_t VtnTexture::GetId()
{
    if (!m_Manager)
        return 0;
    // The use stamp rises with each request, also when the load fails. After a failure the id
    // stays 0, so the next call tries again.
    m_LastUse = ++m_Manager->m_UseCounter;
    if (m_DisplayId == 0) {
        try {
            LoadTexture(false);
        } catch (...) {
            return 0;
        }
    }
    return m_DisplayId;
}

// Writes the version, source path, size and embed flag, then the marker, signature and
// back-reference, and after these the byte count and bytes if this record carries the picture.
long VtnTexture::BinSave(ReadWrite& stream, Thermometer* progress, char* error, short embed)
{
    try {
        // A texture that was never loaded (one a reader named) has no working
        // copy yet: it is made from the source picture. Without a readable
        // picture the record goes without one, which readers accept, and
        // the caller is told in the error buffer while the result stays 0.
        const bool picture = m_WorkingFile || OpenWorkingFile() || MakeWorkingCopy();
        if (!picture) {
            embed = 0;
            // Readers refuse a malformed signature, so forty '0' characters stand in for a missing
            // one.
            if (!ValidSignature(m_Signature))
                m_Signature = VtnString(std::u16string(40, u'0').c_str());
        }

        stream.WriteValue<uint8_t>(1);
        WriteText(stream, m_SourceFile);
        stream.WriteValue<int32_t>(m_Width);
        stream.WriteValue<int32_t>(m_Height);
        stream.WriteValue<uint8_t>(uint8_t(embed));
        // Position of the marker about to be written, which later records of this picture will
        // refer to.
        const int64_t P = GetPos(stream);

        // The remembered copy counts only when it lies earlier in this very
        // stream and is a copy of this picture.
        int64_t B = m_EmbeddedPos;
        // Suppose the first record has its marker at 120 and embeds the bytes. A second one at
        // 5000 finds the marker and an equal signature at 120, writes 120 as its back-reference
        // and adds no bytes.
        if (B != 0 && B < P) {
            SetPos(stream, B);
            uint8_t marker[8];
            VtnString signature;
            const bool markerFound = stream.ReadNext(marker, 8) == 0 && std::memcmp(marker, kMarker, 8) == 0;
            if (markerFound && stream.ReadString(signature, nullptr) != 0)
                signature = VtnString();
            // The stream returns to the writing position before the finding is judged, also after
            // a failed read; otherwise the record would overwrite earlier data.
            SetPos(stream, P);
            if (!markerFound || Text(signature) != Text(m_Signature))
                B = 0;
        } else {
            B = 0;
        }

        stream.WriteAll(kMarker, 8);
        WriteText(stream, m_Signature);
        stream.WriteValue<int64_t>(B);
        // A set embed flag implies an open working file here, because the flag was cleared when no
        // picture could be had.
        if (B == 0 && embed != 0) {
            if (std::fseek(m_WorkingFile, 0, SEEK_END) != 0)
                throw E_ImpossibleToOpenFile(m_WorkingPath);
            const int64_t size = int64_t(std::ftell(m_WorkingFile));
            if (size < 0 || std::fseek(m_WorkingFile, 0, SEEK_SET) != 0)
                throw E_ImpossibleToOpenFile(m_WorkingPath);
            stream.WriteValue<int64_t>(size);
            ThermProgress steps(size >= kProgressFrom ? progress : nullptr, VtnString("Writing image file..."),
                                unsigned(size / kPiece) + 1);
            char piece[kPiece];
            for (int64_t done = 0; done < size;) {
                // The last piece is shorter: 45678 bytes go out as 45 pieces of 1000 and one of
                // 678.
                const size_t want = size_t(std::min<int64_t>(kPiece, size - done));
                if (std::fread(piece, 1, want, m_WorkingFile) != want)
                    throw E_PrematureEOF(m_WorkingPath);
                stream.WriteAll(piece, unsigned(want));
                done += int64_t(want);
                steps.Progress(1, 2);
            }
            // The stored reference in this record stays 0, meaning that the bytes follow; only the
            // texture remembers P for the next record.
            B = P;
        }
        // Reached only when all writes went through, so a failed save does not leave a position
        // without a complete copy behind it.
        m_EmbeddedPos = B;
        if (!picture && error) {
            const std::string text = "Texture image not saved, its file cannot be read: " + m_SourceFile.ToUtf8();
            VtnString::Strcpy_s(error, E_Exception::MessageSize, text.c_str());
        }
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(error);
    }
}

// Hashes the source, copies it under the name made from the hash and opens the copy. A failed
// opening empties m_WorkingPath again, so that GetFilePath falls back to the source file.
bool VtnTexture::MakeWorkingCopy()
{
    const VtnString signature = FileSignature(m_SourceFile);
    if (Empty(signature))
        return false;
    const VtnString working = WorkingPathFor(signature);
    // An existing copy of the same content (another texture's) is kept.
    if (Empty(working) || !CopyFile(m_SourceFile.ToUtf8(), working.ToUtf8()))
        return false;
    m_WorkingPath = working;
    if (!OpenWorkingFile()) {
        m_WorkingPath = VtnString();
        return false;
    }
    // The signature follows the file as it is now, so the record's signature fits the bytes
    // embedded with it.
    m_Signature = signature;
    long width = 0, height = 0;
    // Only a size that is wholly unknown is filled in; values read from a record are kept.
    if (m_Width == 0 && m_Height == 0 && Util1::ImageReadSize(m_WorkingPath, width, height) == 0) {
        m_Width = int32_t(width);
        m_Height = int32_t(height);
    }
    return true;
}

// Reads what BinSave wrote and leaves the stream behind the record, wherever the picture bytes
// lie. On failure it undoes its own file and texture and returns null.
VtnTexture* VtnTexture::LoadFromExternalFile(ReadWrite& stream, Thermometer* progress, char* error)
{
    VtnTexture* texture = nullptr;
    FILE* created = nullptr;
    std::string createdPath;
    bool positionSaved = false;
    int64_t P = 0;
    try {
        uint8_t version = 0;
        if (stream.ReadNext(&version, 1) != 0)
            throw E_PrematureEOF();
        if (version != 1)
            throw E_VersionFormat();
        if (!stream.m_GetPos || !stream.m_SetPos)
            throw E_PosFile();
        texture = new VtnTexture;
        if (stream.ReadString(texture->m_SourceFile, nullptr) != 0)
            throw E_PrematureEOF();
        // The stored path is kept only if it opens on this machine; otherwise the bare file name
        // remains.
        if (FILE* source = std::fopen(texture->m_SourceFile.ToUtf8().c_str(), "rb"))
            std::fclose(source);
        else
            texture->m_SourceFile = BaseName(texture->m_SourceFile);
        texture->m_Width = stream.ReadValue<int32_t>();
        texture->m_Height = stream.ReadValue<int32_t>();
        const uint8_t embed = stream.ReadValue<uint8_t>();
        uint8_t marker[8];
        stream.ReadAll(marker, 8);
        if (std::memcmp(marker, kMarker, 8) != 0)
            throw E_VersionFormat();
        if (stream.ReadString(texture->m_Signature, nullptr) != 0)
            throw E_PrematureEOF();
        if (!ValidSignature(texture->m_Signature))
            throw E_VersionFormat();
        const int64_t B = stream.ReadValue<int64_t>();
        texture->m_EmbeddedPos = B;

        // The record ends right after the back-reference when the bytes lie elsewhere. This
        // position is restored at the end so that the caller can read on.
        if (B != 0) {
            P = GetPos(stream);
            positionSaved = true;
            SetPos(stream, B);
        }
        // Neither a reference nor embedded bytes: the stream already stands at the end of the
        // record, and the texture comes back without a working copy.
        if (B == 0 && embed == 0)
            return texture;

        const VtnString W = WorkingPathFor(texture->m_Signature);
        if (Empty(W))
            throw E_ImpossibleToOpenFile(VtnString("Vtn") + texture->m_Signature + u".tmp");
        texture->m_WorkingPath = W;
        const std::string path = W.ToUtf8();
        // A leftover file that nobody holds is removed, since the exclusive creation below needs a
        // free name. A copy in use survives and is shared by the opening that follows.
        DeleteUnlessOpen(path);
        if (texture->OpenWorkingFile()) {
            // Another loaded texture of this picture holds the copy: share it.
            if (B == 0) {
                const int64_t size = stream.ReadValue<int64_t>();
                if (size < 0)
                    throw E_VersionFormat();
                // The embedded bytes are not needed and are skipped: with 5000 bytes starting at
                // position 300, reading resumes at 5300.
                P = GetPos(stream) + size;
                positionSaved = true;
            }
        } else {
            if (B != 0) {
                stream.ReadAll(marker, 8);
                if (std::memcmp(marker, kMarker, 8) != 0)
                    throw E_VersionFormat();
                VtnString signature;
                if (stream.ReadString(signature, nullptr) != 0 || Text(signature) != Text(texture->m_Signature))
                    throw E_VersionFormat();
                // The back-reference of the record pointed to is read only to reach the size and
                // bytes after it.
                stream.ReadValue<int64_t>();
            }
            const int64_t size = stream.ReadValue<int64_t>();
            if (size < 0)
                throw E_VersionFormat();
            created = VtnCreateOwnerFileExclusive(path);
            if (!created)
                throw E_ImpossibleToOpenFile(W);
            createdPath = path;
            ThermProgress steps(size >= kProgressFrom ? progress : nullptr, VtnString("Reading image file..."),
                                unsigned(size / kPiece) + 1);
            char piece[kPiece];
            // The size is checked by the reads themselves: a stream shorter
            // than it announces ends the copy, and the partial file goes.
            for (int64_t done = 0; done < size;) {
                const unsigned want = unsigned(std::min<int64_t>(kPiece, size - done));
                if (stream.ReadNext(piece, want) != 0 || std::fwrite(piece, 1, want, created) != want)
                    throw E_PrematureEOF();
                done += want;
                steps.Progress(1, 2);
            }
            const bool closed = std::fclose(created) == 0;
            created = nullptr;
            if (!closed)
                throw E_PrematureEOF(W);
            if (!texture->OpenWorkingFile())
                throw E_ImpossibleToOpenFile(W);
            // From here the file belongs to the texture, and the error path must no longer remove
            // it by this name.
            createdPath.clear();
        }
        if (positionSaved)
            SetPos(stream, P);
        return texture;
    } catch (...) {
        if (created)
            std::fclose(created);
        if (!createdPath.empty())
            VtnRemoveFile(createdPath);
        // Calls the callback directly because SetPos could throw inside this handler; a failure to
        // reposition is ignored.
        if (positionSaved && stream.m_SetPos)
            stream.m_SetPos(stream, P);
        if (texture) {
            texture->m_WorkingPath = VtnString();  // a shared copy is not this failure's to delete
            try {
                delete texture;
            } catch (...) {
            }
        }
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}

long VtnTexture::BinRead(ReadWrite& stream, Thermometer* progress, char*)
{
    uint8_t version = 0;
    // Reads the version through the raw callback so that a short stream gives the result 2 and no
    // exception.
    stream.m_Buffer = &version;
    stream.m_Length = 1;
    if (!stream.m_Read || stream.m_Read(stream) < 1)
        return 2;
    if (version != 1)
        return 3;
    VtnString name, ignored;
    // The second string is read only to move the stream past it.
    if (stream.ReadString(name, nullptr) != 0 || stream.ReadString(ignored, nullptr) != 0)
        throw E_PrematureEOF();
    m_EmbeddedPos = stream.ReadValue<int64_t>();
    // Bytes follow only when the stored position is 0; otherwise no file is written and
    // m_SourceFile stays as it was.
    if (m_EmbeddedPos == 0) {
        const uint32_t size = stream.ReadValue<uint32_t>();
        // The record names the file; only its base name is used, inside the
        // private temporary folder.
        const VtnString base = BaseName(name);
        char16_t folder[4096];
        // The names "." and ".." contain no separator and so pass BaseName unchanged, but they
        // denote folders and are refused.
        if (!Util1::GetTempDir(folder, 4096) || Empty(base) || Text(base) == u"." || Text(base) == u"..")
            throw E_ImpossibleToOpenFile(name);
        const VtnString target = VtnString(folder) + u"/" + base;
        const std::string path = target.ToUtf8();
        FILE* out = VtnOpenOwnerStream(path);
        if (!out)
            throw E_UnknownFormat(name, nullptr);
        try {
            ThermProgress steps(size >= kProgressFrom ? progress : nullptr, VtnString("Reading Texture Image..."),
                                size / 100 + 1);
            char piece[100];
            for (uint32_t done = 0; done < size;) {
                const unsigned want = std::min<uint32_t>(100, size - done);
                if (stream.ReadNext(piece, want) != 0 || std::fwrite(piece, 1, want, out) != want)
                    throw E_PrematureEOF();
                done += want;
                steps.Progress(1, 2);
            }
            if (std::fclose(out) != 0) {
                // The stream is gone after fclose even when that fails; clearing the pointer keeps
                // the handler below from closing it twice.
                out = nullptr;
                throw E_PrematureEOF(target);
            }
        } catch (...) {
            if (out)
                std::fclose(out);
            VtnRemoveFile(path);
            throw;
        }
        // Set only once the file is complete, because a failure above removes the file and leaves
        // the old source path in place.
        m_SourceFile = target;
    }
    CloseWorkingFile();
    return 0;
}
