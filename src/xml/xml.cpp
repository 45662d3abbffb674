#include "xml/xml.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace {

// The library's memory, counted so that a load can be given a budget: each
// block carries its size in front of it. The launcher parses on one thread.
const std::size_t kBlockHead = alignof(std::max_align_t);
std::size_t gInUse = 0;            // bytes the library holds now, heads included
std::size_t gMostInUse = SIZE_MAX;  // what it may hold, while a load runs

void* CountedAllocate(std::size_t size) {
    if (size > SIZE_MAX - kBlockHead || gInUse > gMostInUse || size + kBlockHead > gMostInUse - gInUse) return nullptr;
    void* block = std::malloc(size + kBlockHead);
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = size + kBlockHead;
    gInUse += size + kBlockHead;
    return static_cast<char*>(block) + kBlockHead;
}

void CountedDeallocate(void* memory) {
    if (memory == nullptr) return;
    char* block = static_cast<char*>(memory) - kBlockHead;
    gInUse -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

// Set while the program's static data is made, before any document allocates.
const bool kCounted = (pugi::set_memory_management_functions(CountedAllocate, CountedDeallocate), true);

}  // namespace

XML::~XML() { document_.reset(); }

pugi::xml_parse_result XML::Load(const ANSI_TEXT& path, std::size_t budget) {
    // The former tree goes first, so the budget is this document's alone.
    document_.reset();
    gMostInUse = budget > SIZE_MAX - gInUse ? SIZE_MAX : gInUse + budget;
    result_ = document_.load_file(RuntimePath(path.c_str()).c_str(), pugi::parse_default, pugi::encoding_auto);
    gMostInUse = SIZE_MAX;
    return result_;
}

namespace {
struct NAME_IS {
    ANSI_TEXT name;
    bool operator()(pugi::xml_node node) const {
        const char* candidate = node.name();
        // Equal lengths are required first, so "id" does not match "identity".
        return std::strlen(candidate) == name.size() && std::memcmp(candidate, name.data(), name.size()) == 0;
    }
};
}  // namespace

pugi::xml_node XML::FindNode(const ANSI_TEXT& name) const {
    return document_.find_node(NAME_IS{name});
}

UTF8_TEXT XML::GetValue(const ANSI_TEXT& name) const {
    if (!IsLoaded()) return UTF8_TEXT();
    return UTF8_TEXT(FindNode(name).text().get());
}

// The handler has to catch XML_ERROR* and delete the object.
void RaiseXmlError(const char* code) { throw new XML_ERROR(code); }
