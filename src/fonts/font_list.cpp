#include "fonts/font_list.h"

#include "fonts/font_scan.h"
#include "fonts/font_scope.h"
#include "platform/platform.h"

namespace {

// Tells every top-level window that the font table changed, waiting for none:
// a busy window of another program would hold up the start for as long as it
// takes to answer, window after window. The notice carries no pointers, so it
// may be left in each window's queue.
void BroadcastFontChange() { SendNotifyMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); }

}  // namespace

void FONT_LIST::Load(const ANSI_TEXT& folder) {
    // The chain is made once a search lists a name, not before: a run without
    // fonts then sends no notice and never loads the window system.
    const bool listed = ScanFontFolder(folder, [this](const ANSI_TEXT& path) {
        if (!chain_) chain_.reset(new FONT_CHAIN());
        if (chain_->IndexOf(path) != -1) return;
        // The entry is in the chain before the system holds the file, so
        // whatever is registered is recorded, even if memory runs out later.
        std::unique_ptr<FONT_ENTRY> entry(new FONT_ENTRY{path, 0});
        FONT_ENTRY& added = *entry;
        chain_->Append(std::move(entry));
        added.count = AddFontResourceExA(added.path.c_str(), kFontScopeFlags, nullptr);
    });
    if (!listed) return;
    if (!chain_) chain_.reset(new FONT_CHAIN());  // only folders matched
    BroadcastFontChange();
}

void FONT_LIST::Release() {
    if (!chain_) return;
    // A file the system counted n fonts for is withdrawn by n calls with its path.
    for (FONT_NODE* node = chain_->first; node != nullptr; node = node->next) {
        FONT_ENTRY& entry = *node->entry;
        while (entry.count > 0) {
            --entry.count;
            RemoveFontResourceExA(entry.path.c_str(), kFontScopeFlags, nullptr);
        }
    }
    BroadcastFontChange();
    chain_->FreeAll();
    chain_.reset();
}
