// Which site a link leads to, and which link of a result page is the user's
// domain: the one place where a typed domain meets the hosts of links, for
// the own domain and for competitors alike.
#pragma once

#include <string>
#include <vector>

#include "SerpRules.h"

// A domain as the user typed it. What was typed is cleaned to the host it
// names: no scheme ("xxx://"), user, port, path, query or fragment, no dot
// at its end, a leading "www." dropped, in lower case. A host is the
// domain's when it is the domain or a subdomain of it (at a label: "hop.x"
// is not "shop.x"'s), a leading "www." aside. An umlaut domain counts in
// both of its forms, Unicode and ACE ("xn--"). An empty or unusable domain
// (blanks or other signs no host holds) never matches.
class CDomainMatch
{
public:
    explicit CDomainMatch(const std::string& typed);

    // Whether a host (as a link's address or a result's breadcrumb names
    // it: any case, a trailing dot, "www." or not) is the domain's.
    bool HoldsHost(const std::string& host) const;
    // Whether an address leads to the domain: the host of an absolute
    // address; of any other text (a breadcrumb "www.x.example › a",
    // "x.example/path") its first word taken as a host.
    bool HoldsAddress(const std::string& text) const;

    // The cleaned host in each form, without "www.": as typed, then its
    // ACE and its Unicode form where they differ; empty when unusable.
    const std::vector<std::string>& Forms() const { return m_forms; }

private:
    bool IsForm(const std::string& host) const;

    std::vector<std::string> m_forms;
    // One label only ("localhost", "de"): only the host itself is the
    // domain's, not every host under it.
    bool m_bSingleLabel = false;
};

// The domain in the form the history keeps, so that a site has one name:
// its Unicode form where a label is written in ACE ("xn--bcker-gra.example"
// gives "bäcker.example"), else as it is.
std::string UnicodeDomain(const std::string& domain);
// Its ACE form where that differs ("bäcker.example": "xn--bcker-gra.example"),
// to show beside it; else empty.
std::string AceDomainBeside(const std::string& domain);

// The host that a typed domain names, cleaned as CDomainMatch cleans it
// (a leading "www." kept); empty when it names none or holds blanks inside.
std::string TypedHost(const std::string& typed);

// Index of the first link, in document order, that leads to the domain:
// by its address, or, for a link through the search engine (its own
// navigation included), by the address its result shows or a destination
// it names, never by the engine's own host. Ads are never the domain's
// hit. -1 when none.
int FindDomainLink(const std::vector<CSerpLink>& links, const CDomainMatch& domain, const CSerpRules& engine,
                   const std::string& searchAddress);
