// The format rules, one group per mail-system family, in the wording each system writes (older
// forms included). Failures come first, so a notice that reports failed and delayed recipients
// together is read as a failure.
#include "incoming/bounce/format_rules.h"

#include "incoming/bounce/bounce_text.h"

namespace orv::incoming::bounce {

namespace {
using K = BounceKind;

// Rules are tried in this order by readByFormatRules, and the first rule that yields a result
// wins. A result is a met marker for MarkerOnly rules, and at least one address for all others. A
// failure rule whose marker appears but gives no address lets later rules try. This is why
// "Exchange" precedes "Exchange (diagnostic information)": the diagnostic section is read only
// when the main Exchange list names nobody.
std::vector<FormatRule> makeRules() {
    // The markers of the "Notices that report no failure" group are MarkerOnly, so they win only
    // after every failure and delay rule above has found no address. When one wins, the notice is
    // read as kind None with an empty recipient list.
    return {
        // Failures
        {"Postfix",
         K::Failed,
         Form::AngleColon,
         {"I'm sorry to have to inform you that your message could not",
          "I'm sorry to have to inform you that the message returned"}},
        {"Exim", K::Failed, Form::LeastIndented, {"The following address(es) failed:"}, {"Reporting-MTA:"}},
        {"Sendmail",
         K::Failed,
         Form::LeastIndented,
         {"The following addresses had permanent fatal errors"},
         {"-----"},
         true},
        {"qmail",
         K::Failed,
         Form::AngleColon,
         {"wasn't able to deliver your message to the following addresses",
          "was not able to deliver your message to the following addresses"}},
        {"Yahoo",
         K::Failed,
         Form::AngleColon,
         {"we were unable to deliver your message to the following address",
          "Unable to deliver message to the following address"}},
        {"Courier",
         K::Failed,
         Form::AngleColon,
         {"Your message to the following recipients cannot be delivered"}},
        {"OpenSMTPD",
         K::Failed,
         Form::AddressColon,
         {"An error has occurred while attempting to deliver a message for"}},
        {"Exchange",
         K::Failed,
         Form::AddressLine,
         {"Delivery has failed to these recipients or groups",
          "Delivery has failed to these recipients or distribution lists",
          // the same notice from servers set up in German, French or Spanish
          "Die Zustellung an folgende Empfänger oder Gruppen ist fehlgeschlagen",
          "Die Zustellung an folgende Empfänger oder Verteilerlisten ist fehlgeschlagen",
          "La remise à ces destinataires ou groupes a échoué",
          "Error en la entrega a estos destinatarios o grupos"},
         {"Diagnostic information for administrators", "Diagnoseinformationen für Administratoren",
          "Informations de diagnostic pour les administrateurs",
          "Información de diagnóstico para administradores",
          "The following organization rejected your message", "Your message wasn't delivered"}},
        {"Microsoft 365", K::Failed, Form::SameLine, {"couldn't be delivered."}},
        {"Exchange (diagnostic information)",
         K::Failed,
         Form::AddressLine,
         {"Diagnostic information for administrators"},
         {"Original message headers"}},
        {"Exchange 2003",
         K::Failed,
         Form::LeastIndented,
         {"The following recipient(s) could not be reached:"}},
        {"Gmail",
         K::Failed,
         Form::SameLine,
         {"Your message wasn't delivered to", "There was a problem delivering your message to",
          "Your message couldn't be delivered to"}},
        {"Gmail (older form)",
         K::Failed,
         Form::LeastIndented,
         {"Delivery to the following recipient failed permanently",
          "Delivery to the following recipients failed permanently"},
         {"Technical details"},
         true},
        {"Outlook.com / Windows mail service",
         K::Failed,
         Form::LeastIndented,
         {"Delivery to the following recipients failed."},
         {},
         true},
        {"Amazon SES",
         K::Failed,
         Form::LeastIndented,
         {"An error occurred while trying to deliver the mail to the following recipients"},
         {},
         true},
        {"Lotus Domino", K::Failed, Form::LeastIndented, {"was not delivered to:"}, {"because:"}, true},
        {"GroupWise",
         K::Failed,
         Form::LeastIndented,
         {"The message that you sent was undeliverable to the following"},
         {"Possible causes"},
         true},
        {"Sendmail (session transcript)",
         K::Failed,
         Form::Transcript,
         {"----- Transcript of session follows -----"}},

        // Delivery warnings
        {"Postfix (delay warning)", K::Delayed, Form::AngleColon, {"THIS IS A WARNING ONLY"}},
        {"Exim (delay warning)",
         K::Delayed,
         Form::LeastIndented,
         {"The address to which the message has not yet been delivered is",
          "The addresses to which the message has not yet been delivered are"},
         {"No action is required on your part", "Delivery attempts will continue"}},
        {"Sendmail (delay warning)",
         K::Delayed,
         Form::LeastIndented,
         {"The following addresses had transient non-fatal errors"},
         {"-----"},
         true},
        {"Courier (delay warning)",
         K::Delayed,
         Form::AngleColon,
         {"DELAYS IN DELIVERING YOUR MESSAGE", "has not been delivered yet"}},
        {"OpenSMTPD (delay warning)", K::Delayed, Form::AddressColon, {"A message is delayed for more than"}},
        {"Exchange (delay warning)",
         K::Delayed,
         Form::AddressLine,
         {"Delivery is delayed to these recipients or groups",
          "Delivery is delayed to these recipients or distribution lists"},
         {"Diagnostic information for administrators", "This message hasn't been delivered yet"}},
        {"Gmail (delay warning)",
         K::Delayed,
         Form::SameLine,
         {"There was a temporary problem delivering your message to"}},
        {"Gmail (older delay warning)",
         K::Delayed,
         Form::LeastIndented,
         {"Delivery to the following recipient has been delayed"},
         {"Message will be retried"},
         true},
        {"Outlook.com / Windows mail service (delay warning)",
         K::Delayed,
         Form::LeastIndented,
         {"Delivery to the following recipients has been delayed."},
         {},
         true},

        // Notices that report no failure
        {"Postfix (delivery report)",
         K::None,
         Form::MarkerOnly,
         {"Your message was successfully delivered to the destination",
          "Enclosed is the mail delivery report that you requested"}},
        {"Sendmail (delivery report)",
         K::None,
         Form::MarkerOnly,
         {"The following addresses had successful delivery notifications"}},
        {"OpenSMTPD (delivery report)",
         K::None,
         Form::MarkerOnly,
         {"Your message was successfully delivered to these recipients",
          "Your message was relayed to these recipients"}},
        {"Exchange (delivery report)",
         K::None,
         Form::MarkerOnly,
         {"Delivery to these recipients or groups is complete",
          "Delivery to these recipients or distribution lists is complete",
          "Your message has been delivered to the following recipients",
          "Delivery to the following recipients was complete",
          "Delivery to the following recipients succeeded"}},

        // Postfix notices reworded by their site: the greeting alone still names the format
        {"Postfix",
         K::Failed,
         Form::AngleColon,
         {"This is the mail system at host", "This is the Postfix program at host"}},
    };
}

// Markers are kept in lower case so that a notice lowered once can be searched quickly.
std::vector<FormatRule> loweredRules() {
    // Runs once, from the static in formatRules, so the table is built and lowered a single time
    // per process.
    std::vector<FormatRule> rules = makeRules();
    for (auto &rule : rules) {
        // Markers and ends are lowered because applyRule matches them against lines that
        // readByFormatRules has already lowered. A marker left in mixed case would never match.
        // Labels need no lowering, since labelledAddress compares them case-insensitively.
        for (auto &marker : rule.markers)
            marker = lowerAscii(marker);
        // Senders are not lowered here, while fromOneOf compares them with `==` against a lowered
        // domain. Any sender domain given in the table must therefore already be in lower case.
        for (auto &end : rule.ends)
            end = lowerAscii(end);
    }
    return rules;
}
} // namespace

// A function-local static is initialised once, and C++ makes that initialisation thread-safe.
// Every caller gets the same vector, which lives until the program ends.
const std::vector<FormatRule> &formatRules() {
    static const std::vector<FormatRule> rules = loweredRules();
    return rules;
}

} // namespace orv::incoming::bounce
