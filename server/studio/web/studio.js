// The studio works without this; with it, a line a fault names is brought
// into view and given focus, and a chosen day range is checked before it
// is asked for.
"use strict";
document.addEventListener("DOMContentLoaded", () => {
  const target = location.hash && document.getElementById(location.hash.slice(1));
  if (target && target.closest("ol.source")) {
    target.setAttribute("tabindex", "-1");
    target.focus();
  }
  const range = document.querySelector("form.range");
  if (range) {
    range.addEventListener("submit", (event) => {
      const from = range.querySelector("#from"), to = range.querySelector("#to");
      if (from.value && to.value && from.value > to.value) {
        event.preventDefault();
        [from.value, to.value] = [to.value, from.value];
        range.submit();
      }
    });
  }
});
