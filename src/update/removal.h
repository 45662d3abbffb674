// Removals: a manifest entry element named "remove" takes a file the new release
// no longer has out of data (<remove target="plugins/old.dll"/>), or a folder
// the removals leave empty (a target ending in "/": <remove target="plugins/old/"/>).
// A launcher that knows no removals reads such an entry as a move whose staged
// file is missing, and moves nothing.
#pragma once

#include <pugixml.hpp>

#include "names/folded_names.h"
#include "update/staged_entry.h"
#include "util/text.h"

constexpr char kRemovalElement[] = "remove";

// True for a manifest node that is a removal.
bool IsRemoval(const pugi::xml_node& node);

struct REMOVAL {
    STAGED_ENTRY entry;   // its destination is what goes; no file is staged for it
    bool folder = false;  // the target ended in "/": a folder, removed only when empty
};

// The removal of target (as the manifest gives it) for a staging folder without
// and a data folder with a final backslash.
REMOVAL RemovalOf(const ANSI_TEXT& stagingFolder, const ANSI_TEXT& dataFolder, const UTF8_TEXT& target);

// The files no removal may take, whatever name it gives them: the host and the
// descriptor, known by name and, where they stand, by the file's identity, so
// that another spelling of either (a short name, another case) is refused too.
class KEPT_FILES {
public:
    explicit KEPT_FILES(const ANSI_TEXT& dataFolder);
    // REMOVES_THE_HOST, REMOVES_THE_DESCRIPTOR, or MOVE for any other file.
    ENTRY_VERDICT Judge(const STAGED_ENTRY& entry) const;

private:
    struct IDENTITY {
        bool known = false;
        DWORD volume = 0, high = 0, low = 0;
        bool operator==(const IDENTITY& other) const {
            return known && other.known && volume == other.volume && high == other.high && low == other.low;
        }
    };
    static IDENTITY IdentityOf(const ANSI_TEXT& path);
    ANSI_TEXT host_, descriptor_;
    IDENTITY hostIdentity_, descriptorIdentity_;
};

// How removal would be handled now: MOVE when what stands at its target is to
// go (attributes receives what stands there); NOTHING_TO_REMOVE when nothing
// does; a refusal otherwise. staged: the update's destinations (their local
// paths), none of which a removal takes.
ENTRY_VERDICT JudgeRemoval(DATA_WAYS& ways, const KEPT_FILES& kept, const FOLDED_NAMES& staged,
                           const REMOVAL& removal, DWORD& attributes);
