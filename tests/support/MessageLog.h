#pragma once

#include "platform/shell/MessageBox.h"

#include <vector>

namespace tunora::test {

// Records every message box shown while it lives, answering Ok; afterwards boxes answer
// NoButton again, as in every test.
class MessageLog
{
public:
    MessageLog()
    {
        tunora::setMessageBoxHandler([this](const tunora::MessageRequest &request) {
            messages.push_back(request);
            return QMessageBox::Ok;
        });
    }
    ~MessageLog()
    {
        tunora::setMessageBoxHandler(
            [](const tunora::MessageRequest &) { return QMessageBox::NoButton; });
    }
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    std::vector<tunora::MessageRequest> messages;
};

} // namespace tunora::test
