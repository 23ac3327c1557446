#pragma once
// How much of a long report its print preview shows at once: the preview
// lays out and draws every page its view shows in one stop of the window,
// so a report of more pages than kPreviewOverviewPages offers no view of
// all its pages, and zooms out no further than kPreviewLeastZoom (about a
// screenful of pages).
inline constexpr int kPreviewOverviewPages = 120;
inline constexpr double kPreviewLeastZoom = 0.1;
