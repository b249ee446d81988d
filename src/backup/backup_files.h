// The backup folder and the file steps every backup writer shares.
#pragma once

#include <string>

namespace zemora {

struct Context;

// The data folder's "backups" folder.
std::string backupFolder(const Context& ctx);

// Creates `folder` (and its parents) readable by the owner alone; throws
// std::runtime_error with the reason on failure.
void makeBackupFolder(const std::string& folder);

// "zemora-YYYYMMDD-HHMMSS-<reason>" for the current local time.
std::string backupStem(const std::string& reason);

// Moves the finished file `tmp` into `folder` as "<stem>.db", or
// "<stem>-2.db", "<stem>-3.db", ... when the name is taken (never over an
// existing file), and gives the name used. Throws std::runtime_error.
std::string placeBackup(const std::string& tmp, const std::string& folder, const std::string& stem);

// A name in `folder` for a file being written that no listing, pruning or
// restore ever takes for a backup.
std::string tempBackupPath(const std::string& folder);

// Deletes what an interrupted backup, upload or restore (a power cut, a
// kill) left behind, by the exact names this program gives such files: in
// the data folder "zemora.db.tmp"; in the backup folder the ".writing-*"
// files of processes no longer running (with their companions),
// "online-download-*.part" and "<backup>.db.gz"; in the backup folder and
// `extraFolder` (when given) "<backup>.db.tmp". Failures are ignored.
void removeLeftovers(const std::string& dataDir, const std::string& extraFolder);

// Deletes a database file with its "-wal" and "-shm" companions; failures
// are ignored.
void removeDatabaseFiles(const std::string& path);

// Flushes a file's bytes to the disk; throws std::runtime_error.
void syncFile(const std::string& path);

}  // namespace zemora
