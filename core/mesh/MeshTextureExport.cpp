/*
 * Takes file names out of texture paths, copies a texture's image beside an exported file and
 * turns a vertex's stored texture coordinates into floats.
 */
#include "core/mesh/MeshTextureExport.h"

#include <filesystem>
#include <system_error>

#include "core/runtime/GVertex1.h"
#include "core/texture/VtnTexture.h"
#include "platform/imagekit/VtnImage.h"

std::string TextureBaseName(const std::string& name)
{
    // Either separator counts on every platform; a name ending in one gives an empty result, which
    // CopyTextureImage refuses.
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool CopyTextureImage(const VtnTexture& texture, const std::string& folder, const std::string& baseName)
{
    namespace fs = std::filesystem;
    if (baseName.empty() || baseName == "." || baseName == ".." || TextureBaseName(baseName) != baseName)
        return false;
    const std::string source = texture.GetFilePath().ToUtf8();
    if (source.empty())
        return false;
    std::error_code ec;
    const fs::path target = fs::path(folder.empty() ? "." : folder) / baseName;
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec))
        return true;
    // The material file of an imported mesh may name any file of the user's:
    // only a picture the image kit decodes is copied beside the export.
    VtnImage picture;
    if (!picture.Load(source) || !picture.IsValid())
        return false;
    // With ec passed, a file system error comes back as false instead of an exception.
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) && !ec;
}

void DecodeTextureCoord(const GVertex1& v, bool photo, float& u, float& t)
{
    u = static_cast<float>(v.u) / 32767.0f;
    t = static_cast<float>(v.v) / 32767.0f;
    if (photo) {
        // A stored u of -32767 gives -1, then -0.5 with the offset, then 0.5 after one turn.
        // Values above 1 are not reduced.
        u += 0.5f;
        while (u < 0.0f)
            u += 1.0f;
        while (t < 0.0f)
            t += 1.0f;
    }
}
