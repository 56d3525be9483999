#pragma once
#include <iostream>
#include <memory>
#include <string>

class QMetaObject;
class QObject;

// Moves FileName to the first free backup name (Pattern's '%' numbered 0..Count-1), or over
// the oldest backup when all exist. With ReplaceExtension the backups are named FileName
// with its extension replaced by Pattern, else FileName followed by Pattern. Returns the reason
// when FileName is still there afterwards (it could not be moved), else an empty text.
std::string RotateBackupFiles(const std::string &fileName, const std::string &pattern, int count, bool replaceExtension);

// The version of a program file: for a build of this program the version compiled into it, for
// the Firebird client library what the library reports; empty (and a warning trace) otherwise.
std::string GetFileVers(const std::string &fileName);
// -1, 0 or 1 as dotted version A is below, equal to or above B, part by part as numbers, a
// missing part counting as 0 ("1.2" < "1.2.7"); -2 when a part is not a number or a text is empty.
int CompareVersions(const std::string &a, const std::string &b);
// The number before the first "_" of the file-name part ("125_alter.sql" gives 125); -1 when none.
int VersionFromName(const std::string &name);
// The target of a symbolic link, otherwise Name.
std::string GetFileSymLink(const std::string &name);
// True when a file can be created in Folder (tried with a zovratmp_N file, removed again).
bool IsFolderWritable(const std::string &folder);
// Creates every missing folder of Path, readable by its owner only (0700): the program's folders
// hold option files, traces and certificates. True when the last one it had to create was created.
bool ForceFolders(const std::string &path);
// Replaces FileName by Data without ever leaving a cut file: written to a new file beside it,
// flushed to disk and renamed over it. A file that existed keeps its mode; a new one gets
// NewFileMode less the process's umask (owner only by default, for files that may hold
// passwords).
// EInOutError when it cannot be written; the earlier file is then left as it was.
void ReplaceFileContents(const std::string &fileName, const std::string &data, unsigned newFileMode = 0600);
// Copies Source to a new file Target (that must not exist) with Source's mode; false on failure,
// when no part of Target is left behind.
bool CopyFileKeepingMode(const std::string &source, const std::string &target);
// "std_output", "std_error" or "std_input" (any case) give a stream on that standard handle,
// any other name a file stream: created (truncated) with CreateFile, else opened for reading.
// Null for an empty name; EInOutError when the file cannot be opened.
std::unique_ptr<std::iostream> OpenNamedStream(const std::string &name, bool createFile);
// The file of a module loaded with dlopen; empty for a null or unknown handle.
std::string ModuleFileName(void *handle);
// A and B joined by one Delim ('\0' means '/'); with '/' backslashes become slashes, with '\'
// slashes become backslashes.
std::string JoinFolders(const std::string &a, const std::string &b, char delim = '\0');
// An object name not used by any child of Owner: Base, or Base followed by 0, 1, 2...
std::string UniqueComponentName(const QObject *owner, const std::string &base, bool forceNumber);
// The first child of Owner named Name (ASCII case ignored) and, when ClassType is given, of that
// class or a descendant; null when none.
QObject *FindComponentByName(const QObject *owner, const std::string &name, const QMetaObject *classType = nullptr);
// The user and the computer this program runs as and on; empty when the system does not say.
std::string GetWindowsUserName();
std::string GetComputerNameStr();
