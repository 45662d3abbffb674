// One parsed XML document together with the result of its last load.
//
// A failed load raises nothing: the caller checks the result right after Load
// and raises an XML_ERROR naming its file (see RaiseXmlError).
#pragma once

#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "util/text.h"

class XML {
public:
    XML() = default;
    virtual ~XML();
    XML(const XML&) = delete;
    XML& operator=(const XML&) = delete;

    // Parses the file with the library's default options and automatic encoding
    // detection, replacing the former tree; the result is kept and returned.
    // The file's bytes and the tree may take budget bytes at most: past it the
    // parse stops with status_out_of_memory, and the document does not load.
    pugi::xml_parse_result Load(const ANSI_TEXT& path, std::size_t budget = SIZE_MAX);
    // The first node of the document, in document order, named exactly name.
    // Only for a loaded document; a null node when none matches.
    pugi::xml_node FindNode(const ANSI_TEXT& name) const;
    // The text of FindNode(name), as pugixml gives it (UTF-8); empty when there is none or the last load failed.
    UTF8_TEXT GetValue(const ANSI_TEXT& name) const;

    bool IsLoaded() const { return result_.status == pugi::status_ok; }
    const pugi::xml_parse_result& Result() const { return result_; }

private:
    pugi::xml_document document_;
    pugi::xml_parse_result result_;
};

// Raised, as a pointer to a heap object, when a file fails to load.
class XML_ERROR {
public:
    explicit XML_ERROR(const ANSI_TEXT& code) : code(code) {}
    ANSI_TEXT code;
};

// Codes: which file failed.
inline constexpr const char* L_XML_FILE_LOAD_ERROR = "L_XML_FILE_LOAD_ERROR";  // application descriptor
inline constexpr const char* XML_FILE_LOAD_ERROR = "XML_FILE_LOAD_ERROR";      // update manifest

[[noreturn]] void RaiseXmlError(const char* code);
