// Whole updates: a manifest whose root element carries launcher-update="whole"
// is applied whole or not at all. The files it replaces or removes are set
// aside on data's own volume, in a folder of the launcher's own, so that a
// failed entry puts everything back by renames alone; a journal there, written
// before the first change, lets the next start finish or undo a step that was
// cut short, before any host starts.
#pragma once

#include "update/staged_update.h"
#include "update/update_record.h"
#include "util/text.h"
#include "xml/xml.h"

// The folder below data, and the root element's attribute and its value.
constexpr char kAsideFolderName[] = "~launcher-aside";
constexpr char kUpdateModeAttribute[] = "launcher-update";
constexpr char kWholeUpdateValue[] = "whole";

// True when a local path (components between "\") lies in the aside folder:
// no target of a whole update may, nor any removal.
bool IsInTheAsideFolder(const ANSI_TEXT& localPath);

// True when the loaded manifest's root element asks for a whole update.
bool IsWholeUpdate(const XML& manifest);

// Applies the loaded manifest whole. Every entry is judged first; when all can
// be applied, the replaced and removed files are set aside, the new ones moved
// in, and the step commits; when any cannot (judged so, or its move held past
// the retries, denied or failed), every change goes back and the whole staged
// update stays for the next start. The record tells each entry's outcome and,
// for an update held back, which entry held it and why.
// Raises UPDATE_STUCK when a change could not be put back: data then holds a
// mix, and no host may start before the next start has undone it.
void ApplyWholeUpdate(const STAGING& staging, const ANSI_TEXT& dataFolder, const XML& manifest,
                      UPDATE_RECORD& record);

// Raised by a whole step that could not put its changes back; the run cycle
// starts no host after it.
struct UPDATE_STUCK {};

enum class INTERRUPTED_STEP {
    NONE,      // nothing was left: the usual start
    FINISHED,  // a step cut short after it committed was finished, or one before was undone
    STUCK,     // a step cut short could not be undone: data holds a mix, and no host may start
};
// Run before the first launch: finishes a whole step that a launcher cut short
// after its commit (the staging folder goes, the set-aside files go), or undoes
// one cut short before it (every file back in its place, the update staged as
// it was). With no aside folder this asks one question.
INTERRUPTED_STEP FinishInterruptedStep(const ANSI_TEXT& dataFolder, const STAGING* staging);
