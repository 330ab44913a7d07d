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
// At the stop the sender ends when a post fails (the stop's time cuts a post that still waits); the records
// left are written to an "audit-unsent-<yyyymmddhhnnss>.jsonl" file of the log folder, as is a spool file
// that a run which did not stop left behind.
#pragma once

#include <cstddef>
#include <string>

class TAuditQueue {
public:
    // `record`: the record's JSON text, masked; posted with the caller's token.
    static void Push(std::string record, std::string token);
    // The stop begins: a failed post is no longer tried again.
    static void Stop();
    // After the pools stopped: the records left go to an unsent file.
    static void Park();
    // A start: posts are tried again; a spool file without its records in memory goes to an unsent file.
    static void Resume();

    struct TState {
        size_t memoryBytes = 0;
        size_t memoryRecords = 0;
        size_t spooledRecords = 0;
    };
    static TState State();
    static std::string SpoolFileName();
};
