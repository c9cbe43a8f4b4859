import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

// The program serves the page from its own origin, so the script and the
// stylesheet need no cross-origin request mode.
const sameOriginOnly: Plugin = {
  name: 'same-origin-only',
  transformIndexHtml: (html) => html.replace(/ crossorigin/g, ''),
};

// The program embeds dist/ as it is, so every file keeps a fixed name:
// index.html, app.js, app.css and the three images copied from public/.
export default defineConfig({
  plugins: [sameOriginOnly],
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  build: {
    target: 'es2022',
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: '',
    modulePreload: false,
    rollupOptions: {
      output: {
        entryFileNames: 'app.js',
        assetFileNames: (asset) => (asset.names.some((name) => name.endsWith('.css')) ? 'app.css' : '[name][extname]'),
      },
    },
  },
  test: {
    include: ['src/**/*.test.ts'],
    // Counts and dates read the same on every machine that runs the tests.
    env: { LC_ALL: 'en_US.UTF-8', LANG: 'en_US.UTF-8', TZ: 'America/New_York' },
  },
});
