// A masked six-digit PIN field with a numeric keypad; anything but digits is dropped as typed.
// Browsers offer no saved value unless the caller asks for one (a new PIN: "new-password").
import { forwardRef, type InputHTMLAttributes } from 'react';
import { filtrerPin } from './comptes';

interface Props extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'> {
  valeur: string;
  onChange: (pin: string) => void;
}

export const ChampPin = forwardRef<HTMLInputElement, Props>(function ChampPin({ valeur, onChange, ...autres }, ref) {
  return (
    <input
      {...autres}
      autoComplete={autres.autoComplete ?? 'off'}
      ref={ref}
      type="password"
      inputMode="numeric"
      pattern="[0-9]*"
      value={valeur}
      onChange={(e) => onChange(filtrerPin(e.target.value))}
    />
  );
});
