#pragma once
// Answers of the server's file storage: directory listings, file contents, directory usage,
// an item's sharing (public link, access list) and locks, the folders other accounts share,
// and the web client's skin files.
#include <string>
#include <string_view>

namespace tervalo::engine {

// {accessPwd, acl, hasACL, hasPublicLink, isLocked, isShared, lockTime, lockedBy, publicUrl};
// an empty answer gives the record without hasACL and hasPublicLink.
std::string processFileAttributes(std::string_view data_json);
// {hasACL, hasPublicLink, isShared}.
std::string processFetchItemAttributes(std::string_view data_json);
// JSON array of owner nodes (by owner, byte order), each holding its shared folder nodes.
std::string processSharedFolders(std::string_view data_json);

// JSON array of {created, mimeType, modified, name, size, type} in the server's order.
std::string processFileList(std::string_view data_json);
// JSON array of {isDirectory, modified, name, size, type}: directories first, then by name
// regardless of case.
std::string processListFiles(std::string_view data_json);
// {content, mimeType, size}.
std::string processFileRead(std::string_view data_json);
// {dirCount, fileCount, quota, totalSize, used}.
std::string processFileDirInfo(std::string_view data_json);
// {expires, lockToken}.
std::string processFileLock(std::string_view data_json);
// Object of the root element's text attributes.
std::string processFileAttrRead(std::string_view data_json);
// JSON array of {modified, name, size}.
std::string processSkinFileList(std::string_view data_json);
// Plain text, not JSON: the file's content as received, base64 left encoded.
std::string processSkinFileRead(std::string_view data_json);

}  // namespace tervalo::engine
