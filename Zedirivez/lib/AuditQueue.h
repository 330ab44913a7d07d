// The audit records waiting for the gateway, sent one at a time in the order they were made.
//
// At most TAuditSettings::QueueBytes bytes and TAuditSettings::QueueLimit records wait in memory; past
// either bound a record waits in the spool file of the log folder (SpoolFileName: one record a line, mode
// 0600), and so does every later one until the spool is sent, so that the order holds and memory stays
// bounded while the gateway is slow or away. The sender runs on the worker pool "audit" and posts to the
// gateway's address of the moment: a record the gateway accepts (200, 201) goes; one it answers with any
// other status becomes a line of Audit/log.log and goes; without an answer (the gateway down, or hanging
// past the post's time-out) the sender pauses (1 s, doubling up to 30 s) and posts the same record again.
// The caller's token that a record is posted with stays in memory only.
//
// The spool holds at most TAuditSettings::SpoolBytes bytes on disk (the part already sent is given back to
// the file system as it goes): once it holds that many, Refusing() is true until the gateway has taken enough
// of it, and the requests that would be audited are refused before they run (AuditSpoolGuard). A record of a
// request already running is still written, past the bound: no record is dropped.
//
// Files of an earlier run: at the stop the records left are written to "audit-unsent-<yyyymmddhhnnss>.jsonl"
// files of the log folder (those in memory first, then the spool), and a start turns a spool file that a run
// which did not stop left behind into one such file. A start posts these files' records first, oldest file
// first and in their order, with the server's own credential for the gateway (TAuditSettings::GatewayToken,
// since the callers' tokens were never written); without that setting they wait in their files. Each file's
// progress is kept beside it ("<file>.sent", the offset of its first record not yet accepted), so that a crash
// while they are sent posts again at most the record that was under way: every record on disk arrives at
// least once. A record in memory at a crash is lost: at most QueueLimit records and QueueBytes bytes.
#pragma once

#include <cstddef>
#include <string>

class TAuditQueue {
public:
    // `record`: the record's JSON text, masked; posted with the caller's token.
    static void Push(std::string record, std::string token);
    // The stop begins: a failed post is no longer tried again.
    static void Stop();
    // After the pools stopped: the records left go to unsent files.
    static void Park();
    // A start: posts are tried again; a spool file without its records in memory goes to an unsent file, and
    // the unsent files are posted (when the server's credential is set) before the records of this run.
    static void Resume();
    // Whether the spool is at its bound: a request that would be audited is refused now.
    static bool Refusing();

    struct TState {
        size_t memoryBytes = 0;
        size_t memoryRecords = 0;
        size_t spooledRecords = 0;
        size_t spoolBytes = 0;     // the spool's bytes on disk not yet given back
        size_t earlierFiles = 0;   // unsent files of earlier runs
        size_t earlierBytes = 0;   // their bytes not yet accepted by the gateway
        bool gatewayAway = false;  // the last post got no answer
        bool refusing = false;
    };
    static TState State();
    static std::string SpoolFileName();
    // Whether the gateway is behind: records wait on disk, or the last post got no answer.
    static bool Behind(const TState& AState);
};
