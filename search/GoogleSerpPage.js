// Google's page script: run in the loaded result page, it answers with the
// page's address, its forms, every link in document order (the address its
// result shows, its organic place, an organic result's title, whether it is
// an ad) and the features the page shows besides its results, as JSON.
//
// Organic places count as rank trackers and public result-page parsers
// count them: every listing of the main result list with its own title link
// counts once. A title link holds an h3; on phones' pages, which title
// results by heading roles instead, it holds a level-3 heading role (or one
// without a level inside a result's block), or stands inside an h3 (a
// featured snippet's source). Counted too: a featured snippet's source,
// wherever its block stands (Google does not repeat it below, so it holds
// place 1 when it leads), and a site's further results indented under its
// first, each with its own card (the largest part around its title link
// that holds no other title link) and address line.
//
// Not counted: ads (#tads, #tvcap, #bottomads, #tadsb, text ads, shopping
// ads, the ad click service: on phones text ads link straight to the
// advertiser with the link class of results, so they are marked as ads and
// never a ranking), the panel beside the results (#rhs), links that lead
// to Google's own search (local finder, jobs view, news, "More results"),
// title links that act as buttons (an app's card), a result's sitelinks,
// and answer boxes told by their heading (h2, a level-2 heading role, or
// one of level 3 outside a result, in several languages: "People also
// ask", "Top stories", "Jobs", "Things to know", "Places", "Videos",
// "Recipes", "AI Overview", "Discussions and forums"...) or by their
// structure (.related-question-pair, g-section-with-header,
// g-scrolling-carousel, the local pack, job listings).
//
// A box reaches from its heading up to the result-list block around it
// (.MjjYud and the like), but never into a part that also holds results:
// a result's block, a listing (a title link whose card shows an address
// line) outside the box's own card, or a featured snippet standing apart.
// Some pages wrap a box's heading together with the rest of the list, or a
// whole-page panel together with its results.
//
// Attributes are read directly: a form's own properties may be shadowed by
// fields named so.
(function () {
  function absolute(address) {
    try { return new URL(address, document.baseURI).href; } catch (e) { return ''; }
  }
  function text(node) { return node ? node.textContent.replace(/\s+/g, ' ').trim() : ''; }
  function all(selector, root) { return Array.prototype.slice.call((root || document).querySelectorAll(selector)); }
  function within(node, list) { return list.some(function (box) { return box.contains(node); }); }

  var forms = [];
  for (var i = 0; i < document.forms.length; i++) {
    var f = document.forms[i];
    forms.push({ id: f.getAttribute('id') || '',
                 action: absolute(f.getAttribute('action') || ''),
                 method: (f.getAttribute('method') || 'get').toLowerCase() });
  }
  var main = document.getElementById('rso') || document.getElementById('search') || document.body;
  var ADS = '#tads, #tvcap, #bottomads, #tadsb';
  // Where no answer box of the results stands: ads, the panel, the tabs.
  var ASIDE = ADS + ', #rhs, [role="navigation"], #hdtb, #top_nav';
  // Ads anywhere: text ads (on phones they link straight to the advertiser,
  // with the link class of organic results), shopping ads, and whatever
  // leads through the ad click service.
  var AD_BLOCKS = ADS + ', .uEierd, [data-text-ad], .commercial-unit-desktop-top, .commercial-unit-desktop-rhs, ' +
                  '.cu-container, .pla-unit, .mnr-c.pla-unit';
  function isAd(a) {
    return !!a.closest(AD_BLOCKS) || /^https?:\/\/([^\/]*\.)?googleadservices\.com\//i.test(a.href) ||
           /^\/aclk(\?|$)/.test(a.getAttribute('href') || '');
  }
  var NOT_ORGANIC = AD_BLOCKS + ', #rhs, .related-question-pair, g-section-with-header, g-scrolling-carousel, ' +
                    'g-inner-card, top-stories';
  // The blocks of the result list: those an answer box fills, those of one
  // result (an indented result in a .g or .d4rhi of its own), sitelink rows.
  var BOX = '.MjjYud, .ULSxyf, g-section-with-header, block-component, top-stories';
  var BLOCK = '.g, .d4rhi, .MjjYud';
  var BLOCK_OF_RESULT = '.g, .d4rhi';
  // The card a result, or a box written like one, stands in.
  var CARD = '.Ww4FFb, ' + BLOCK_OF_RESULT;
  var SITELINKS = 'table, .HiHjCd, .usJj9c, .MSLdpb, .mslg';
  var HEADINGS = [
    ['peopleAlsoAsk', ['People also ask', '\u00C4hnliche Fragen']],
    ['topStories', ['Top stories', 'Top-Meldungen', 'Schlagzeilen']],
    ['jobs', ['Jobs', 'Stellenangebote']],
    ['thingsToKnow', ['Things to know', 'Wissenswertes']],
    ['localPack', ['Places', 'Businesses', 'Locations', 'Local results', 'Orte', 'Unternehmen']],
    ['carousel', ['Videos', 'Short videos', 'Kurzvideos', 'Images', 'Bilder', 'Recipes', 'Rezepte', 'Web stories']],
    ['', ['AI Overview', '\u00DCbersicht mit KI', 'Aper\u00E7u IA', 'Aper\u00E7u g\u00E9n\u00E9r\u00E9 par l\u2019IA',
          'Vista creada con IA', 'Resumen creado con IA', 'Panoramica IA', 'Overzicht van AI',
          'Perspectives', 'Perspektiven', 'What people are saying', 'Discussions and forums',
          'Diskussionen und Foren', 'Latest posts', 'Recent posts']]
  ];
  var SNIPPET_HEADINGS = ['Featured snippet', 'Hervorgehobenes Snippet'];
  // Google's own jobs view, older and newer.
  var JOBS_VIEW = /[?&#]ibp=htl(;|%3b)jobs|[#&]htivrt=jobs|[?&]udm=8(&|#|$)/i;
  var CAROUSEL = 'g-scrolling-carousel, #iur, #imagebox_bigimages';
  // What titles an organic result in its link: an h3; on phones' pages,
  // which have none, a heading role of level 3, or one without a level in a
  // result's block, or an h3 around the link (a featured snippet's source).
  // (selector: such a title, or the link inside one; of: a link's title.)
  var PHONE_TITLE = '[role="heading"][aria-level="3"]';
  var BARE_TITLE = '[role="heading"]:not([aria-level])';
  var TITLES = [
    { selector: 'a[href] h3', of: function (a) { return a.querySelector('h3'); } },
    { selector: ['a[href] ' + PHONE_TITLE, 'h3 a[href]'].concat(BLOCK.split(', ').map(function (b) {
        return b + ' a[href] ' + BARE_TITLE;
      })).join(', '),
      of: function (a) {
        return a.querySelector(PHONE_TITLE) || (a.closest(BLOCK) ? a.querySelector(BARE_TITLE) : null) ||
               (a.parentElement && a.parentElement.closest('h3') ? a : null);
      } }
  ];

  function named(heading, names) {
    var t = text(heading).toLowerCase();
    return names.some(function (name) {
      name = name.toLowerCase();
      return t === name || t.indexOf(name + ' ') === 0 || t.indexOf(name + ':') === 0;
    });
  }
  // Headings of sections. A heading inside a link titles the link; one of
  // level 3 may also title a result's sitelink ("Jobs", "Locations").
  var headings = all('h2, h3, [role="heading"]').filter(function (h) {
    var level = h.matches('h2') ? 2 : h.matches('h3') ? 3 : Number(h.getAttribute('aria-level') || 2);
    return !h.closest('a') && (level === 2 || (level === 3 && !h.querySelector('a') &&
                                                !h.closest(BLOCK_OF_RESULT + ', ' + SITELINKS)));
  });
  function hasContent(node) {
    var walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
    for (var t = walker.nextNode(); t; t = walker.nextNode())
      if (t.nodeValue.trim() && !t.parentElement.closest('script, style')) return true;
    return !!node.querySelector('a[href], img');
  }

  // The line of a result that shows its address: a cite, or on phones'
  // pages a text span written as an address ("https://www.example.com › a").
  var ADDRESS = /^(https?:\/\/)?([a-z0-9\u00a1-\uffff-]+\.)+[a-z\u00a1-\uffff]{2,}(:\d+)?(\s*\u203A|\/|$)/i;
  // Else (the basic layout) the first line of text, outside the title,
  // written as an address.
  function addressLineOf(node) {
    var cite = node.querySelector('cite');
    if (cite) return cite;
    var spans = node.querySelectorAll('[role="text"]');
    for (var i = 0; i < spans.length; i++)
      if (ADDRESS.test(text(spans[i]))) return spans[i];
    var lines = node.querySelectorAll('div, span');
    for (var j = 0; j < lines.length; j++) {
      var line = lines[j];
      if (line.firstElementChild === null && !line.closest('h3, [role="heading"]') && ADDRESS.test(text(line)))
        return line;
    }
    return null;
  }

  function leadsToSearch(a) {
    var url;
    try { url = new URL(a.href); } catch (e) { return false; }
    // Google's own hosts too: a saved page keeps absolute links to them.
    var own = url.host === location.host || /(^|\.)google\.[a-z]{2,3}(\.[a-z]{2})?$/i.test(url.hostname);
    return (own && url.pathname === '/search') || JOBS_VIEW.test(a.getAttribute('href'));
  }

  // Sitelinks: links to the result's own site, known by their address or the
  // address a link through the engine shows.
  function hostOf(address) {
    try { return new URL(address).hostname.toLowerCase().replace(/^www\./, ''); } catch (e) { return ''; }
  }
  function siteOf(a, shown) {
    var url;
    try { url = new URL(a.href); } catch (e) { return ''; }
    if (url.host !== location.host && !/^\/(url|goto)$/.test(url.pathname)) return hostOf(url.href);
    var target = hostOf(url.searchParams.get('url') || '') || hostOf(url.searchParams.get('q') || '');
    if (target || !shown) return target;
    var first = shown.split(/[\s\u203A]+/)[0];
    return hostOf(/^[a-z][a-z0-9+.-]*:\/\//i.test(first) ? first : 'http://' + first);
  }

  // The links of the page with their places and the features around them,
  // organic results told by what titles them (an entry of TITLES).
  function readResults(titling) {
    // The block of the result list around a node: its box, else the largest
    // part around it that holds no result, so that a box never takes in the
    // results beside it (some pages wrap most of the list in one element).
    // A title link's card: the largest part around it that holds no other
    // title link. A site's further results, indented in its first one's
    // block, each have their own card, address line and place.
    var titleLinks = all(titling.selector).map(function (h) { return h.closest('a[href]'); });
    function cardOf(a) {
      var card = a;
      while (card.parentElement && card.parentElement !== main && !card.parentElement.contains(main) &&
             !titleLinks.some(function (other) { return other !== a && card.parentElement.contains(other); }))
        card = card.parentElement;
      return card;
    }
    var cards = new Map();
    function cachedCardOf(a) {
      if (!cards.has(a)) cards.set(a, cardOf(a));
      return cards.get(a);
    }
    // A listing as any result list writes it: a title link whose card has an
    // address line, wherever its block stands.
    var listings = titleLinks.filter(function (a) {
      return a && !a.closest(NOT_ORGANIC) && addressLineOf(cachedCardOf(a)) !== null;
    });
    // What tells a featured snippet: its heading, its "About featured
    // snippets" link or its quoted answer.
    var snippetMarkers = all('a[href*="featured_snippets"], [data-attrid="wa:/description"]').concat(
      headings.filter(function (h) { return named(h, SNIPPET_HEADINGS); }));
    function holdsResult(element, node) {
      // Those in the card that holds the heading are the box's own entries
      // (forum threads under "Discussions and forums").
      var card = node.closest(CARD);
      function own(n) { return card !== null && card.contains(n); }
      return all(BLOCK, element).some(function (b) {
               return !b.contains(node) && !own(b) && b.querySelector(titling.selector);
             }) ||
             listings.some(function (a) { return element.contains(a) && !cachedCardOf(a).contains(node) && !own(a); }) ||
             snippetMarkers.some(function (m) {
               // One in the node's own result-list block is that box's ("Things
               // to know" quotes its sources alike).
               var own = node.closest(BOX);
               return element.contains(m) && !m.contains(node) && !node.contains(m) && !m.closest(NOT_ORGANIC) &&
                      !(own && own.contains(m));
             });
    }


    function boxOf(node) {
      // Up to the result-list block around the node, but never into one
      // that also holds results: some pages wrap a box's heading together
      // with the rest of the list (or a whole-page panel with its results).
      var box = node.closest(BOX);
      var part = node;
      while (part !== box && part.parentElement && part.parentElement !== main &&
             !part.parentElement.contains(main) && !holdsResult(part.parentElement, node))
        part = part.parentElement;
      return part;
    }
    var features = { adsTop: false, adsBottom: false, peopleAlsoAsk: false, featuredSnippet: false,
                     localPack: false, carousel: false, topStories: false, knowledgePanel: false,
                     sitelinks: false, jobs: false, thingsToKnow: false };
    var boxes = [];
    var kinds = [];
    function addBox(node, kind) {
      if (node.closest(ASIDE)) return;
      var box = boxOf(node);
      if (boxes.indexOf(box) < 0) { boxes.push(box); kinds.push(kind); }
      if (kind) features[kind] = true;
    }
    headings.forEach(function (h) {
      HEADINGS.forEach(function (entry) { if (named(h, entry[1])) addBox(h, entry[0]); });
    });
    all('.VkpGBb, .rllt__details, #lu_map, .lu_map_section').forEach(function (n) { addBox(n, 'localPack'); });
    all('.gws-plugins-horizon-jobs__li-ed').forEach(function (n) { addBox(n, 'jobs'); });
    // An AI overview also while it loads, before its heading is there: its
    // containers and its list of cited sources.
    all('.Fzsovc, [jsname="ZLxsqf"], #eKIzJc, ul.bTFeG').forEach(function (n) { addBox(n, ''); });
    all('a[href]').forEach(function (a) { if (JOBS_VIEW.test(a.getAttribute('href'))) addBox(a, 'jobs'); });
    all('top-stories, g-section-with-header').forEach(function (n) {
      if (n.matches('top-stories') || n.querySelector('a[href*="tbm=nws"]')) addBox(n, 'topStories');
    });

    // A featured snippet, told by its heading, its "About featured snippets"
    // link or its quoted answer, wherever it stands: the smallest block around
    // it that holds a title link, when that is its only one.
    var snippets = [];
    snippetMarkers.forEach(function (marker) {
      if (marker.closest(NOT_ORGANIC) || within(marker, boxes)) return;
      features.featuredSnippet = true;
      // Any part around it: a snippet standing apart from the list need not
      // be in a block of the list's own kinds.
      for (var n = marker.parentElement; n && !n.contains(main); n = n.parentElement) {
        var titles = all(titling.selector, n).filter(function (h) { return !h.closest(SITELINKS); });
        if (titles.length === 0) continue;
        if (titles.length === 1 && snippets.indexOf(n) < 0) snippets.push(n);
        break;
      }
    });
    function snippetOf(a) {
      for (var i = 0; i < snippets.length; i++) if (snippets[i].contains(a)) return snippets[i];
      return null;
    }

    var links = [];
    var titled = [];
    var counted = [];
    var anchors = document.querySelectorAll('a[href]');
    for (var i = 0; i < anchors.length; i++) {
      var a = anchors[i];
      if (typeof a.href !== 'string') continue;
      var block = a.closest(BLOCK);
      var heading = titling.of(a);
      var cite = addressLineOf(a) || (heading ? addressLineOf(cachedCardOf(a)) : null) ||
                 (block ? addressLineOf(block) : null);
      var snippet = snippetOf(a);
      var row = a.closest(SITELINKS);
      var key = snippet;
      var place = 0;
      // A title link that acts as a button (an app's card with its install
      // button) is no listing.
      if (heading && (main.contains(a) || snippet) && !a.closest(NOT_ORGANIC) && !within(a, boxes) &&
          !a.matches('[role="button"]') &&
          !leadsToSearch(a) && !(row && block && block.contains(row)) && (!key || counted.indexOf(key) < 0)) {
        place = titled.push(a);
        if (key) counted.push(key);
      }
      links.push({ href: a.href, shown: cite ? cite.textContent.trim() : '', organic: place,
                   title: place ? text(heading) : '', ad: isAd(a) });
    }

    // Sitelinks: links in an organic result's block besides its title, in a
    // row of sitelinks or leading to the result's own site.
    var resultBlocks = titled.map(function (title) { return title.closest(BLOCK); });
    titled.forEach(function (title, n) {
      var block = resultBlocks[n];
      if (!block) return;
      var others = resultBlocks.filter(function (other) { return other && other !== block && block.contains(other); });
      var site = siteOf(title, links.filter(function (l) { return l.organic === n + 1; })[0].shown);
      all('a[href]', block).forEach(function (a) {
        // Nested blocks of other results (an indented one) and their titles
        // are theirs.
        if (a === title || titled.indexOf(a) >= 0 || within(a, others)) return;
        var row = a.closest(SITELINKS);
        if ((row && block.contains(row)) || (site && siteOf(a, '') === site)) features.sitelinks = true;
      });
    });

    features.adsTop = all('#tads a[href], #tvcap a[href]').length > 0;
    features.adsBottom = all('#bottomads a[href], #tadsb a[href]').length > 0;
    features.peopleAlsoAsk = features.peopleAlsoAsk || all('.related-question-pair').length > 0;
    // A carousel of videos or images: one in no other answer box.
    features.carousel = features.carousel || all(CAROUSEL).some(function (n) {
      return !n.closest(ASIDE) && !boxes.some(function (box, k) { return kinds[k] !== 'carousel' && box.contains(n); });
    });
    var rhs = document.getElementById('rhs');
    features.knowledgePanel = (rhs !== null && hasContent(rhs)) ||
                              all('.kp-wholepage, .kp-wholepage-osrp, .knowledge-panel').length > 0;
    return { links: links, organicCount: titled.length, features: features };
  }
  // Heading roles count only on a page without a result titled by an h3:
  // on a desktop page they title answer boxes, ads and carousels.
  var read = readResults(TITLES[0]);
  if (read.organicCount === 0) read = readResults(TITLES[1]);
  return JSON.stringify({ url: location.href, forms: forms, links: read.links, organicCount: read.organicCount,
                          features: read.features });
})()
