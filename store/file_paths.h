#pragma once

#include <string>
#include <string_view>

// Paths as the store takes them apart: plain string work, but for asking for the working
// folder. Following links, which may refuse a link, is store/follow_links.h.
namespace store {

// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& path);

// The name part of path, after its last slash.
std::string_view baseNameOf(std::string_view path);

// path made absolute against the working folder; path itself when the working folder has
// no path any more (deleted).
std::string absolutePathOf(const std::string& path);

} // namespace store
