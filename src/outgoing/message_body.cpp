// Merge fields, picture and link markers, the body to send and the checks before a sending.
#include "outgoing/message_body.h"

#include "core/logs.h"
#include "core/operator.h"
#include "core/settings.h"
#include "core/text.h"
#include "outgoing/mail/send_method.h"
#include "outgoing/message_editing.h"
#include "outgoing/rtf2html/rtf2html.h"

#include <filesystem>
#include <stdexcept>

namespace orv::outgoing {

namespace {
// The six fields in the order mergeFields replaces them; the values array in mergeFields must keep
// the same order, index for index.
const char *const kFields[] = {"%FULL_NAME%", "%FIRST_NAME%", "%SURNAME%", "%COMPANY%", "%DATE%", "%EMAIL%"};

// Escapes the five characters that matter in HTML text and quoted attributes, so "A&B <x>" becomes
// "A&amp;B &lt;x&gt;". Each character is looked at once, so an existing "&amp;" becomes
// "&amp;amp;".
std::string escapeHtml(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A value for a subject: line breaks and other control characters become blanks, so that a name
// from the list can never start a header line of its own.
std::string oneLine(const std::string &text) {
    // Tabs and DEL are replaced as well; "Ann\r\nLee" becomes "Ann  Lee", one blank for each
    // character, so the length never changes.
    std::string out = text;
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}
} // namespace

MergeValues testMergeValues() {
    // The date is not among these values; callers pass it to mergeFields on its own.
    return {"Test_Full_Name", "Test_First_Name", "Test_Surname", "Test_Company", "test_email@example.com"};
}

MergeDefaults MergeDefaults::from(const core::Settings &settings) {
    return {settings.DefaultFullName, settings.DefaultFirstName, settings.DefaultSurname,
            settings.DefaultCompany};
}

bool containsMergeFields(const std::string &text) {
    // Stops at the first field found; matching is exact, so "%full_name%" does not count.
    for (const char *f : kFields)
        if (text.find(f) != std::string::npos)
            return true;
    return false;
}

std::string mergeFields(const std::string &text, MergeValues v, const MergeDefaults &d,
                        const std::string &date, MergeTarget target) {
    // Defaults fill only empty values, and v is a copy, so the caller's values stay as they were;
    // the address has no default and may merge as empty text.
    if (v.fullName.empty())
        v.fullName = d.fullName;
    if (v.firstName.empty())
        v.firstName = d.firstName;
    if (v.surname.empty())
        v.surname = d.surname;
    if (v.company.empty())
        v.company = d.company;
    // Only the values are escaped or flattened, never the text around them; the date gets the same
    // treatment as the other five.
    const std::string values[] = {v.fullName, v.firstName, v.surname, v.company, date, v.email};
    std::string out = text;
    for (int i = 0; i < 6; ++i) {
        std::string value = values[i];
        if (target == MergeTarget::Html)
            value = escapeHtml(value);
        else if (target == MergeTarget::Subject)
            value = oneLine(value);
        // ReplaceText replaces every occurrence of the field, so a subject with %FIRST_NAME% twice
        // gets the name twice.
        out = core::ReplaceText(out, kFields[i], value);
    }
    return out;
}

std::string ConvertImageTags(const std::string &text, const std::vector<std::string> &imageSource,
                             const std::vector<std::string> &links, std::vector<std::string> &usedImages,
                             core::Logs *logs) {
    auto debug = [&](const std::string &step) {
        if (logs)
            logs->debug("ConvertImageTags", step);
    };
    debug("Commence");
    debug("lbxImageSource count=" + std::to_string(imageSource.size()));
    // Cleared first so it lists only this call's pictures, in marker order, each at most once,
    // since each number is looked at once.
    usedImages.clear();
    std::string out = text;
    for (std::size_t n = 1; n <= imageSource.size(); ++n) {
        const std::string marker = "%IMAGE" + std::to_string(n) + "%";
        if (!core::ContainsText(marker, out))
            continue;
        debug("Replace Image #" + std::to_string(n));
        usedImages.push_back(imageSource[n - 1]);
        // The tag names only the file name: "C:\pics\logo.png" gives src="logo.png", the name of
        // the file that BuildAttachmentList then attaches.
        const std::string tag = "<img src=\"" +
                                std::filesystem::path(imageSource[n - 1]).filename().string() +
                                "\" border=\"0\">";
        if (logs)
            logs->debug("GetImageTag", "Result=" + tag);
        out = core::ReplaceText(out, marker, tag);
    }
    debug("lbxLinks count=" + std::to_string(links.size()));
    if (!links.empty()) {
        // Every link marker is replaced whether or not it occurs; targets are escaped because they
        // sit inside a quoted attribute. With no links, %LINKEND% markers stay in the body.
        for (std::size_t n = 1; n <= links.size(); ++n) {
            debug("Replace Link #" + std::to_string(n));
            out = core::ReplaceText(out, "%LINK" + std::to_string(n) + "%",
                                    "<A HREF=\"" + escapeHtml(links[n - 1]) + "\">");
        }
        out = core::ReplaceText(out, "%LINKEND%", "</A>");
    }
    debug("End");
    return out;
}

std::string GetMessageBody(const MessageDraft &draft, std::vector<std::string> &usedImages,
                           core::Logs *logs) {
    if (logs)
        logs->debug("GetMessageBody", "Commence");
    std::string body;
    usedImages.clear();
    // Precedence: the stored body wins even when isHtml is set, then custom HTML, then conversion,
    // then plain text. Only the conversion path replaces markers and fills usedImages; the others
    // leave it empty.
    if (draft.sendingScheduled) {
        body = draft.storedBody;
    } else if (draft.isHtml && draft.customHtmlLoaded) {
        body = draft.customHtml;
    } else if (draft.isHtml) {
        try {
            // a logged or scheduled body carries its page colour in the rich text itself
            const std::string page =
                draft.pageColour.empty() ? rtfPageColour(draft.editorText) : draft.pageColour;
            body = rtfToHtml(draft.editorText, {}, "", page);
        } catch (const std::exception &e) {
            if (logs)
                logs->debug("GenerateHTML",
                            std::string("Error encountered generating your HTML: ") + e.what());
            // The same message goes to the log and into the exception, so the caller can show it
            // as it stands.
            throw std::runtime_error(std::string("Error encountered generating your HTML: ") + e.what());
        }
        // Markers are replaced after conversion, in the HTML, so the tags are not escaped as text
        // by the converter.
        body = ConvertImageTags(body, draft.imageSource, draft.links, usedImages, logs);
    } else {
        body = draft.editorText;
    }
    if (logs)
        logs->debug("GetMessageBody", "End");
    return body;
}

std::vector<std::string> BuildAttachmentList(const MessageDraft &draft,
                                             const std::vector<std::string> &usedImages) {
    // Attachments first, then pictures; a file in both lists is sent twice.
    std::vector<std::string> files = draft.attachments;
    files.insert(files.end(), usedImages.begin(), usedImages.end());
    return files;
}

bool GetSalutationCheck(core::Operator &op, bool Recheck, const std::string &body, const std::string &subject,
                        bool &usesMergeFields, int &recipientsPerEmail) {
    // Without Recheck the caller's usesMergeFields is taken as it is.
    if (Recheck)
        usesMergeFields = containsMergeFields(body) || containsMergeFields(subject);
    // With 10 per e-mail and subject "Hi %FIRST_NAME%" the operator is asked: yes sets 1 and goes
    // on, no returns false and leaves 10. A setting of 0 also counts as not 1.
    if (recipientsPerEmail != 1 && usesMergeFields) {
        if (!op.confirm(
                "You are currently using the option of sending messages to multiple recipients, but you "
                "have entered custom salutation fields into your message.  To use this functionality "
                "separate e-mails need to be sent to each recipient.  Do you want to enable this now?"))
            return false;
        recipientsPerEmail = 1;
    }
    return true;
}

bool CheckSendingFormat(core::Settings &settings, core::Operator &op, bool isHtml,
                        const std::function<bool()> &smtpSettingsDialog) {
    // Only MAPI and CDO are checked; plain text, or HTML with any other method, passes with no
    // question.
    if (!isHtml || (settings.EmailMethod != MethodMAPI && settings.EmailMethod != MethodCDO))
        return true;
    // The proposal follows the mail program setting: the store's program gets OLE, anything else
    // SMTP.
    const bool ole = settings.EmailSoftware == core::EmailSoftwareStore;
    const std::string proposed = ole ? "OLE" : "SMTP";
    if (op.messageBox(
            core::BoxKind::Information, core::Buttons::OkCancel,
            "You are currently using an e-mail sending method which does not support HTML, however "
            "your current message is formatted with HTML (Rich Text formatting).  Do you ORV to change "
            "to the " +
                proposed +
                " method instead?\r\n\r\nNote:  You can change this setting later under View|Options, "
                "Sending.") != core::Answer::Ok)
        return false;
    if (ole) {
        settings.EmailMethod = MethodOLE;
        return true;
    }
    // SMTP needs its settings dialog confirmed; a missing or cancelled dialog leaves EmailMethod
    // unchanged and stops the caller.
    if (!smtpSettingsDialog || !smtpSettingsDialog())
        return false;
    settings.EmailMethod = MethodSMTP;
    return true;
}

} // namespace orv::outgoing
