// Loaded before every unit test file (vite.config.ts): IndexedDB and DOM matchers under jsdom.
import 'fake-indexeddb/auto';
import '@testing-library/jest-dom/vitest';

// jsdom has no scrolling and reports every scrollTo call as "not implemented"; screens that
// restore a scroll position would flood the output. A no-op keeps spies possible.
window.scrollTo = (() => {}) as typeof window.scrollTo;
