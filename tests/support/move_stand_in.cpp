// What the stand-ins do; each build gives them the calls' names its own way.
#include "support/move_stand_in.h"

#include <cstdio>

namespace {

struct PLAN {
    bool active = false;
    DWORD error = ERROR_SUCCESS;
    std::size_t failures = 0;
    std::string match;
    std::string watched;
    std::vector<MOVE_CALL> moves;
    std::vector<DWORD> sleeps;
    bool probing = false;
    DWORD probeError = ERROR_SUCCESS;
    std::string probeMatch;
    std::vector<std::string> probes;
    bool folderProbing = false;
    DWORD folderProbeError = ERROR_SUCCESS;
    std::vector<std::string> folderProbes;
    std::string readMatch;
    std::size_t refusedReads = 0;
    std::size_t flushes = 0;
};

PLAN& Plan() {
    static PLAN plan;
    return plan;
}

// nullopt means the file could not be opened; an empty file gives an empty string. Reading through
// CreateFileA here would use up a refused read of the plan.
std::optional<std::string> BytesOf(const std::string& path) {
    std::FILE* file = std::fopen(RuntimePath(path.c_str()).c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string bytes;
    char block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, got);
    std::fclose(file);
    return bytes;
}

}  // namespace

// The real calls, as each build reaches them.
extern "C" BOOL RealMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
extern "C" void RealSleep(DWORD milliseconds);
extern "C" HANDLE RealCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile);

extern "C" BOOL RealFlushFileBuffers(HANDLE file);

extern "C" BOOL StandInFlushFileBuffers(HANDLE file) {
    PLAN& plan = Plan();
    if (plan.active) ++plan.flushes;
    return RealFlushFileBuffers(file);
}

extern "C" HANDLE StandInCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                     DWORD disposition, DWORD flags, HANDLE templateFile) {
    PLAN& plan = Plan();
    // Compared whole, not by bit: an open that asks for DELETE together with other rights is no
    // probe.
    if (plan.active && access == DELETE) {
        plan.probes.push_back(path);
        // An empty match is found at position 0 of every path, so it refuses every probe.
        if (plan.probing && plan.probeError != ERROR_SUCCESS && std::string(path).find(plan.probeMatch) != std::string::npos) {
            SetLastError(plan.probeError);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (plan.active && access == FILE_ADD_FILE) {
        plan.folderProbes.push_back(path);
        if (plan.folderProbing && plan.folderProbeError != ERROR_SUCCESS) {
            SetLastError(plan.folderProbeError);
            return INVALID_HANDLE_VALUE;
        }
    }
    // A bit test here, so an open for reading and writing counts too. With a count of 2, the first
    // two matching opens fail and the third reaches the system.
    if (plan.active && (access & GENERIC_READ) != 0 && plan.refusedReads > 0 &&
        std::string(path).find(plan.readMatch) != std::string::npos) {
        --plan.refusedReads;
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    return RealCreateFileA(path, access, share, security, disposition, flags, templateFile);
}

extern "C" BOOL StandInMoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    PLAN& plan = Plan();
    if (!plan.active) return RealMoveFileExA(from, to, flags);
    // The flush count is copied now: two flushes before this move give flushesBefore 2, whatever
    // is flushed later.
    MOVE_CALL call{from, to, std::nullopt, plan.flushes};
    if (!plan.watched.empty()) call.watched = BytesOf(plan.watched);
    // Recorded before the outcome is decided, so Moves lists refused moves as well.
    plan.moves.push_back(call);
    if (plan.failures > 0 && std::string(from).find(plan.match) != std::string::npos) {
        // With failures 2, two matching moves bring it to 0 and the third passes. kEveryMove is
        // left as it is, so it never runs down.
        if (plan.failures != kEveryMove) --plan.failures;
        SetLastError(plan.error);
        return FALSE;
    }
    return RealMoveFileExA(from, to, flags);
}

extern "C" void StandInSleep(DWORD milliseconds) {
    PLAN& plan = Plan();
    if (!plan.active) return RealSleep(milliseconds);
    plan.sleeps.push_back(milliseconds);
}

MOVE_STAND_IN::MOVE_STAND_IN(DWORD error, std::size_t failures, const std::string& match) {
    Plan() = PLAN{};
    Plan().active = true;
    Plan().error = error;
    Plan().failures = failures;
    Plan().match = match;
}

// Moves, Sleeps and both probe lists are references into the plan, so a test that needs them after
// this point must copy them.
MOVE_STAND_IN::~MOVE_STAND_IN() { Plan() = PLAN{}; }

void MOVE_STAND_IN::Watch(const std::string& path) { Plan().watched = path; }

const std::vector<MOVE_CALL>& MOVE_STAND_IN::Moves() const { return Plan().moves; }

const std::vector<DWORD>& MOVE_STAND_IN::Sleeps() const { return Plan().sleeps; }

// Probes are recorded without this call too; it only sets the answer. ERROR_SUCCESS lifts an
// earlier refusal.
void MOVE_STAND_IN::ProbeAnswers(DWORD error, const std::string& match) {
    Plan().probing = true;
    Plan().probeError = error;
    Plan().probeMatch = match;
}

void MOVE_STAND_IN::RefuseReads(const std::string& match, std::size_t count) {
    Plan().readMatch = match;
    Plan().refusedReads = count;
}

const std::vector<std::string>& MOVE_STAND_IN::Probes() const { return Plan().probes; }

void MOVE_STAND_IN::FolderProbeAnswers(DWORD error) {
    Plan().folderProbing = true;
    Plan().folderProbeError = error;
}

const std::vector<std::string>& MOVE_STAND_IN::FolderProbes() const { return Plan().folderProbes; }
