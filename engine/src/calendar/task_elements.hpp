#pragma once
// Tasks as the server gives them: the items of a task search, and the `vtodo` element of a
// task read in full.
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/task_item.hpp"
#include "email/mail_element.hpp"

namespace tervalo::engine::calendar {

TaskItem listed_task(const MailElement& item, std::string_view mailbox);
TaskItem vtodo_task(const MailElement& vtodo, std::string_view mailbox, std::string_view item_uid);

// The status a completion percentage stands for.
std::string_view status_for_percentage(std::int32_t percent_complete);

}  // namespace tervalo::engine::calendar
