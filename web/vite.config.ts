import react from '@vitejs/plugin-react';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';
import { atkinsonFonts } from './scripts/fonts-plugin.ts';

// The asset links carry this tag so that a new program version never runs
// with a stale cached script or style sheet.
const buildTag = `${process.env.npm_package_version ?? 'dev'}-${Date.now().toString(36)}`;

function versionedAssets(): Plugin {
  return {
    name: 'zemora-versioned-assets',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(html) {
        return html.replace(/(src|href)="(\/(?:app\.js|styles\.css))"/g, `$1="$2?v=${buildTag}"`);
      },
    },
  };
}

export default defineConfig({
  plugins: [react(), atkinsonFonts(), versionedAssets()],
  // `npm run dev` talks to a running copy of the program.
  server: {
    proxy: { '/api': `http://127.0.0.1:${process.env.ZEMORA_PORT ?? 47820}` },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: '',
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    reportCompressedSize: true,
    rolldownOptions: {
      output: {
        entryFileNames: 'app.js',
        chunkFileNames: 'app-[name].js',
        assetFileNames: (info) => (info.names.some((n) => n.endsWith('.css')) ? 'styles.css' : '[name][extname]'),
      },
    },
  },
  test: {
    include: ['src/**/*.test.{ts,tsx}', 'scripts/**/*.test.ts'],
    environment: 'node',
    env: { TZ: 'Africa/Accra' },
  },
});
