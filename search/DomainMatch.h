// Which link of a result page holds the user's domain.
#pragma once

#include <string>
#include <vector>

#include "SerpRules.h"

// The domain as the user typed it, in each form a page may write it: as
// typed, and with its host in Unicode and in ACE ("xn--") form, all in lower
// case, one trailing '/' dropped. A host that IDNA refuses is kept as typed.
class CDomainMatch
{
public:
    explicit CDomainMatch(const std::string& typed);

    // Whether the text holds one of the forms (letters A-Z compared without
    // case; a plain substring test). Never true for an empty domain.
    bool Holds(const std::string& text) const;
    const std::vector<std::string>& Forms() const { return m_forms; }

private:
    std::vector<std::string> m_forms;
};

// Index of the first link, in document order, that holds the domain: in its
// address, or, for a link through the search engine, in the host of the
// address its result shows or in a destination it names. -1 when none.
int FindDomainLink(const std::vector<CSerpLink>& links, const CDomainMatch& domain, const CSerpRules& engine,
                   const std::string& searchAddress);
// The same for plain addresses (links that come with nothing else).
int FindDomainLink(const std::vector<std::string>& links, const std::string& domain);
