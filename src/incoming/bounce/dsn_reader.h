// Delivery status notifications (RFC 3464): the per-recipient fields of a message/delivery-status
// part sorted by what the reporting system did.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::incoming::bounce {

struct DeliveryStatus {
    std::vector<std::string> failed;       // recipients whose Action is "failed", in report order
    std::vector<std::string> delayed;      // recipients whose Action is "delayed"
    size_t recipientBlocks = 0;            // per-recipient field groups seen
    size_t otherActions = 0;               // delivered, relayed, expanded
    size_t failedWithoutAddress = 0;       // "failed" groups that named no usable address
    std::vector<std::string> fromOriginal; // those named by Original-Recipient (no Final-Recipient address)
};

// Final-Recipient, else Original-Recipient, names the recipient; without an Action field the class of
// the Status code decides (5 failed, 4 delayed, 2 delivered).
DeliveryStatus readDeliveryStatus(std::string_view content);

} // namespace orv::incoming::bounce
