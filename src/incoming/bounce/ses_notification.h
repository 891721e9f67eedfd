// Amazon SES notifications delivered by mail (through SNS or its e-mail feedback): the JSON object
// whose notificationType is Bounce, Complaint or Delivery, and the recipients it names.
#pragma once

#include "incoming/bounce/bounce_reader.h"

#include <string>
#include <vector>

namespace orv::incoming::bounce {

// Kind None with an empty rule when the text holds no such notification.
BounceFinding readSesNotification(const std::vector<std::string> &notice);

// The notice may be one: sent from Amazon's notification services.
bool mayBeSesNotification(std::string_view from);

} // namespace orv::incoming::bounce
