/*
 * Cuts paths at their last slash and joins relative ones to the working folder; ".." and links
 * stay unresolved in the result.
 */
#include "store/file_paths.h"

#include "store/posix_names.h"

namespace store {

std::string directoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the cut at 0 would leave an empty string, so the root is named outright.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string_view baseNameOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string absolutePathOf(const std::string& path)
{
    std::string folder;
    if (path.starts_with('/') || !posix::workingFolder(folder))
        return path;
    std::string_view relative = path;
    while (relative.starts_with("./"))
        relative.remove_prefix(2);
    if (relative == ".")
        return folder;
    // The root already ends in a slash: emptied first, it gives "/a" for "a", not "//a".
    return (folder == "/" ? "" : folder).append("/").append(relative);
}

} // namespace store
