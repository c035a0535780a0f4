// pdfmake ships no types; only what the loader uses is declared.
declare module 'pdfmake/build/pdfmake' {
  interface PdfMake {
    addVirtualFileSystem(vfs: Record<string, string>): void;
    fonts: Record<string, Record<string, string>>;
    createPdf(definition: Record<string, unknown>): { getBase64(): Promise<string> };
  }
  const pdfMake: PdfMake;
  export default pdfMake;
}
declare module 'pdfmake/build/vfs_fonts' {
  const vfs: Record<string, string>;
  export default vfs;
}
