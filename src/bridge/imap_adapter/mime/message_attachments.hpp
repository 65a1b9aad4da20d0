#pragma once
// The attachment list of a parsed message: one entry per part that carries a file name and one
// per attached message (named after its subject when it has no file name), with the part's
// index as its id, a name without control characters, and a summary of every attached message.
#include <vector>

#include "bridge/imap_adapter/mime/mime_message.hpp"
#include "records/attachment.hpp"

namespace tervalo {

std::vector<AttachmentInfo> list_attachments(const MimeMessage& message);

}  // namespace tervalo
