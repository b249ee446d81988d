import { useEffect, useState, type InputHTMLAttributes, type Ref } from 'react';
import { moneyInputText, parseMoneyText } from '../lib/money';

type Base = Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'type'>;

export interface MoneyInputProps extends Base {
  value: number | undefined;
  onChange: (amount: number | undefined) => void;
  onEnter?: () => void;
  ref?: Ref<HTMLInputElement>;
}

export function MoneyInput({ value, onChange, onEnter, placeholder = '0.00', className, ...rest }: MoneyInputProps) {
  const [text, setText] = useState(() => moneyInputText(value));

  // A new value from outside replaces the text, unless the text already says it.
  useEffect(() => {
    setText((t) => (parseMoneyText(t) === value ? t : moneyInputText(value)));
  }, [value]);

  const invalid = text.trim() !== '' && parseMoneyText(text) === undefined;
  return (
    <input
      {...rest}
      type="text"
      inputMode="decimal"
      autoComplete="off"
      className={`input input-money${invalid ? ' invalid' : ''}${className ? ` ${className}` : ''}`}
      aria-invalid={invalid || undefined}
      placeholder={placeholder}
      value={text}
      onChange={(e) => {
        setText(e.target.value);
        onChange(parseMoneyText(e.target.value));
      }}
      onFocus={(e) => {
        e.target.select();
        rest.onFocus?.(e);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && onEnter) {
          e.preventDefault();
          onEnter();
        }
        rest.onKeyDown?.(e);
      }}
    />
  );
}
