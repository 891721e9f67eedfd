// The message of a sending as the send dialog holds it: subject, body (plain text, rich text sent as
// HTML, or ready-made HTML), pictures and links as markers, attachments; the merge fields and the two
// checks made before any sending.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orv::core {
class Settings;
class Operator;
class Logs;
} // namespace orv::core

namespace orv::outgoing {

// A recipient's values for the merge fields.
struct MergeValues {
    std::string fullName, firstName, surname, company, email;
};

// The fixed values of a test message.
MergeValues testMergeValues();

// The four defaults for empty values (DefaultFullName, ...).
struct MergeDefaults {
    std::string fullName, firstName, surname, company;
    static MergeDefaults from(const core::Settings &settings);
};

// Whether the text holds any of the six merge fields (exact, letter case counts).
bool containsMergeFields(const std::string &text);

// Where the merged text goes: an HTML body gets its values escaped; a subject stays one line.
enum class MergeTarget { PlainText, Html, Subject };

// The six fields replaced in their fixed order (full name, first name, surname, company, date,
// address), every occurrence, the text a field inserted searched only by the fields after it.
std::string mergeFields(const std::string &text, MergeValues values, const MergeDefaults &defaults,
                        const std::string &date, MergeTarget target);

// The message of one sending.
struct MessageDraft {
    std::string subject;
    std::string editorText;  // the editor's content: plain text, or rich text (RTF) when isHtml
    std::string editorPlain; // the editor's plain text (markers as typed): the plain alternative
    bool isHtml = false;     // "Message is in Rich Text/HTML format"
    std::string customHtml;  // ready-made HTML (loaded, pasted, edited outside)
    bool customHtmlLoaded = false;
    std::string pageColour;               // the editor's background as "#RRGGBB"; empty for the window colour
    std::vector<std::string> attachments; // lbxAttachments
    std::vector<std::string> imageSource; // pictures; the n-th belongs to %IMAGEn%
    std::vector<std::string> links;       // link targets; the n-th belongs to %LINKn%
    bool sendingScheduled = false;        // the body is taken as stored (a scheduled batch)
    std::string storedBody;               // that stored body
};

// The body after markers: pictures whose marker occurs (letter case ignored) are listed in usedImages
// and every exact marker becomes an <img> tag naming the file; links become anchors.
std::string ConvertImageTags(const std::string &text, const std::vector<std::string> &imageSource,
                             const std::vector<std::string> &links, std::vector<std::string> &usedImages,
                             core::Logs *logs = nullptr);

// The body to send: the stored one for a scheduled batch; custom HTML; the rich text converted to
// HTML with its markers replaced; or the plain text. usedImages receives the pictures the HTML uses.
// Throws std::runtime_error("Error encountered generating your HTML: ...") when the conversion fails.
std::string GetMessageBody(const MessageDraft &draft, std::vector<std::string> &usedImages,
                           core::Logs *logs = nullptr);

// The files actually sent: the attachments, then the used pictures.
std::vector<std::string> BuildAttachmentList(const MessageDraft &draft,
                                             const std::vector<std::string> &usedImages);

// The merge-field check: with Recheck, usesMergeFields is recomputed from the body and subject; when
// more than one recipient per e-mail is set and merge fields are used, the operator is asked to send
// one e-mail per recipient (recipientsPerEmail := 1 for this sending). False stops the caller.
bool GetSalutationCheck(core::Operator &op, bool Recheck, const std::string &body, const std::string &subject,
                        bool &usesMergeFields, int &recipientsPerEmail);

// The HTML-against-method check: with HTML and a method that cannot send it (0, 1) the operator is
// offered OLE (mail program Outlook) or SMTP; OK switches EmailMethod (SMTP only after its settings
// dialog was confirmed). False stops the caller.
bool CheckSendingFormat(core::Settings &settings, core::Operator &op, bool isHtml,
                        const std::function<bool()> &smtpSettingsDialog);

} // namespace orv::outgoing
