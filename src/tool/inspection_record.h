// The record of the last update step (Local Store\update.log), as inspect
// reads and shows it. It looks back where the rest of inspect looks ahead.
#pragma once

#include "update/update_record.h"
#include "util/text.h"

enum class RECORD_STATE {
    NONE,          // no record: no step has loaded a manifest yet
    LINK,          // a link: not read, as the launcher never writes through one
    UNREADABLE,    // cannot be opened or read
    NOT_A_RECORD,  // not in the record's format, or larger than a record can be
    READ,
};
const char* RecordStateName(RECORD_STATE state);

struct INSPECTED_RECORD {
    RECORD_STATE state = RECORD_STATE::NONE;
    READ_UPDATE_RECORD record;  // when READ
};

// Reads the record in localStore (the launcher form), changing nothing.
INSPECTED_RECORD InspectUpdateRecord(const ANSI_TEXT& localStore);

// "last update: ..." and a line per entry (and per step, when there are more),
// for the plain report.
ANSI_TEXT PlainRecordReport(const INSPECTED_RECORD& inspected);

// "error 32 (in use)": a recorded error number and its name, where it has one.
ANSI_TEXT ErrorText(DWORD error);
