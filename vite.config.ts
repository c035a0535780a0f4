import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

export default defineConfig({
  root: 'web',
  base: './',
  plugins: [react()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    chunkSizeWarningLimit: 2000,
  },
  // The PDF worker loads pdfmake and its fonts as chunks of its own: only module workers split.
  worker: { format: 'es' },
  test: {
    root: '.',
    include: ['web/**/*.test.ts', 'web/**/*.test.tsx', 'scripts/**/*.test.ts'],
    environment: 'jsdom',
    setupFiles: ['web/test/setup.ts'],
    globals: true,
  },
});
