// Answers as the rank history keeps them, made up for tests: a domain's
// answer for a keyword, "not_found" until told otherwise, then what a test
// sets, e.g. CHistoryRowBuilder("myshop.example", "shoes").When(t).OnPage(1, 4, 4).
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "HistoryStore.h"

class CHistoryRowBuilder
{
public:
    // No domain and no keyword: for code that reads only the outcome and places.
    CHistoryRowBuilder() { m_row.strOutcome = "not_found"; }
    CHistoryRowBuilder(std::string domain, std::string keyword) : CHistoryRowBuilder()
    {
        m_row.strDomain = std::move(domain);
        m_row.strKeyword = std::move(keyword);
    }

    CHistoryRowBuilder& When(std::chrono::system_clock::time_point when)
    {
        m_row.when = when;
        return *this;
    }
    CHistoryRowBuilder& Outcome(std::string outcome)
    {
        m_row.strOutcome = std::move(outcome);
        return *this;
    }
    // The places alone; the outcome stays.
    CHistoryRowBuilder& Places(int page, int position, int overall)
    {
        m_row.nPage = page;
        m_row.nPosition = position;
        m_row.nOverall = overall;
        return *this;
    }
    // "found" at these places when `page` is one, else "not_found" (with
    // them as given).
    CHistoryRowBuilder& OnPage(int page, int position, int overall)
    {
        return Outcome(page > 0 ? "found" : "not_found").Places(page, position, overall);
    }
    CHistoryRowBuilder& PageLimit(int pages)
    {
        m_row.nPageLimit = pages;
        return *this;
    }
    CHistoryRowBuilder& Market(std::string market)
    {
        m_row.strMarket = std::move(market);
        return *this;
    }
    CHistoryRowBuilder& Link(std::string link)
    {
        m_row.strLink = std::move(link);
        return *this;
    }
    CHistoryRowBuilder& Pages(std::vector<CStoredPage> pages)
    {
        m_row.pages = std::move(pages);
        return *this;
    }

    operator CHistoryRow() const { return m_row; }

private:
    CHistoryRow m_row;
};
